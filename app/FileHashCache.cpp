// The guarded map behind the window's m_mapFileHash. Any thread.
#include "app/FileHashCache.h"

bool FileHashCache::Lookup(const std::wstring& path, const FileStamp& stamp, uint32_t* hash) const {
  std::lock_guard<std::mutex> hold(m_lock);
  auto it = m_entries.find(path);
  // A path whose entry has another stamp counts as absent and leaves *hash untouched; the stale
  // entry stays until Insert replaces it or Remove erases it.
  if (it == m_entries.end() || !(it->second.stamp == stamp)) return false;
  *hash = it->second.hash;
  return true;
}

void FileHashCache::Insert(const std::wstring& path, const FileStamp& stamp, uint32_t hash) {
  std::lock_guard<std::mutex> hold(m_lock);
  // Assignment through operator[] overwrites any earlier entry, so a path holds at most one stamp
  // and hash.
  m_entries[path] = Entry{stamp, hash};
}

void FileHashCache::Remove(const std::wstring& path) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_entries.erase(path);
}

bool FileHashCache::Contains(const std::wstring& path) const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_entries.count(path) != 0;
}

size_t FileHashCache::Size() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_entries.size();
}
