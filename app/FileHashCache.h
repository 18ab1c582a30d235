// The window's m_mapFileHash: the cache of verified file hashes, keyed by path and by the file's
// size, time and identity.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

// What identifies one state of a file on disk: a file rewritten, replaced or renamed over has
// another stamp, so its old hash no longer applies.
struct FileStamp {
  uint64_t size = 0;
  uint64_t writeTime = 0;  // last write, 100 ns units
  uint64_t fileIndex = 0;  // the file system's identity of the file
  uint32_t volume = 0;

  bool operator==(const FileStamp& other) const {
    return size == other.size && writeTime == other.writeTime && fileIndex == other.fileIndex &&
           volume == other.volume;
  }
};

// Safe for many threads at once. An entry says: the file at this path, as long as it has this
// stamp, carries this hash.
class FileHashCache {
 public:
  // True and *hash when the path has an entry with the same stamp.
  bool Lookup(const std::wstring& path, const FileStamp& stamp, uint32_t* hash) const;
  // Records (or replaces) the path's entry.
  void Insert(const std::wstring& path, const FileStamp& stamp, uint32_t hash);
  // Forgets the path: call it whenever the program deletes or replaces the file.
  void Remove(const std::wstring& path);
  bool Contains(const std::wstring& path) const;
  size_t Size() const;

 private:
  struct Entry {
    FileStamp stamp;
    uint32_t hash;
  };
  mutable std::mutex m_lock;
  std::map<std::wstring, Entry> m_entries;
};
