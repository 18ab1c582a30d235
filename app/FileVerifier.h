// Verification of downloaded files against the part list, with the file-hash cache.
#pragma once

#include <string>

#include "app/CheckTiming.h"
#include "app/FileHashCache.h"
#include "app/PartRecord.h"

// What a check of one file found.
struct FileCheck {
  bool matched = false;  // the file is the listed one
  bool hashed = false;   // hash is the hash of the whole file as stamped
  uint32_t hash = 0;
  FileStamp stamp;
};

// Shared by every hashing and verification thread of the window: the part list is read only
// (it does not change once checks run), the cache is guarded.
class FileVerifier {
 public:
  FileVerifier(const PartRecords& parts, FileHashCache& cache, CheckTimingSink sink = nullptr);

  // True when the file at path is the file listed under name: its hash equals the listed one
  // (a file of 2 GiB or more listed with 0xFFFFFFFF is accepted by its listed size instead).
  // Without the final file, a temporary "<path>.kv!" of the listed size is first moved to the
  // final path (a stale "<path>.kv$" is deleted). An accepted file's hash is cached.
  // A name the list does not hold is never verified.
  bool VerifyFile(std::wstring name, std::wstring path);

  // The file's hash from the cache when the file is unchanged since, else computed (and its
  // timing reported). *whole (optional) is false when the file could not be read whole: the
  // result is then 0 and means nothing. The result is not cached here.
  uint32_t GetCachedFileHash(std::wstring path, bool* whole = nullptr);

  // Checks the file against an expected hash and size (see VerifyFile); caches nothing.
  FileCheck CheckFile(const std::wstring& path, uint32_t expectedHash, double expectedSize);
  // Caches a check that matched; false (and nothing cached) otherwise.
  bool Remember(const std::wstring& path, const FileCheck& check);

  // Deletes the file and forgets its cached hash: every deletion of a checked file goes here.
  bool RemoveFile(const std::wstring& path);

  const PartRecords& Parts() const { return m_parts; }

 private:
  // The cached or computed hash of the file as it is now.
  FileCheck HashNow(const std::wstring& path);

  const PartRecords& m_parts;
  FileHashCache& m_cache;
  CheckTimingSink m_sink;
};
