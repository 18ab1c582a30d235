// Verifying one file: the cache by stamp, the hash with its timing report, the completion of a
// download whose final rename did not happen. Any thread (the check threads and the workers).
#include "app/FileVerifier.h"

#include <winsock2.h>
#include <windows.h>

#include "app/PartList.h"
#include "app/PathText.h"
#include "app/StampedHash.h"
#include "helpers/ConfirmedFile.h"
#include "helpers/FileHelpers.h"

namespace {

// A producer that keeps file positions in 32 bits lists 0xFFFFFFFF for such files.
const uint64_t kLargeFile = 0x80000000ull;
const uint32_t kNoHash = 0xFFFFFFFFu;

}  // namespace

FileVerifier::FileVerifier(const PartRecords& parts, FileHashCache& cache, CheckTimingSink sink)
    : m_parts(parts), m_cache(cache), m_sink(std::move(sink)) {}

FileCheck FileVerifier::HashNow(const std::wstring& path) {
  FileCheck check;
  FileStamp stamp;
  if (ReadFileStamp(path, &stamp) && m_cache.Lookup(path, stamp, &check.hash)) {
    check.hashed = true;
    check.stamp = stamp;
    return check;
  }
  DWORD t0 = GetTickCount();
  StampedHash computed = HashFileWhole(path);
  check.hashed = computed.whole;
  check.hash = computed.whole ? computed.hash : 0;
  check.stamp = computed.stamp;
  CheckTimingEvent event;
  if (m_sink && CheckTimingFor(path, &event)) {
    event.startTick = t0;
    m_sink(event);
  }
  return check;
}

uint32_t FileVerifier::GetCachedFileHash(std::wstring path, bool* whole) {
  FileCheck check = HashNow(path);
  if (whole) *whole = check.hashed;
  return check.hash;
}

FileCheck FileVerifier::CheckFile(const std::wstring& path, uint32_t expectedHash, double expectedSize) {
  FileStamp stamp;
  if (expectedHash == kNoHash && ReadFileStamp(path, &stamp) && stamp.size >= kLargeFile) {
    FileCheck bySize;
    bySize.stamp = stamp;
    bySize.matched = static_cast<double>(stamp.size) == expectedSize;
    return bySize;  // not hashed: nothing to cache
  }
  FileCheck check = HashNow(path);
  check.matched = check.hashed && check.hash == expectedHash;
  return check;
}

bool FileVerifier::Remember(const std::wstring& path, const FileCheck& check) {
  if (!check.matched || !check.hashed) return false;
  m_cache.Insert(path, check.stamp, check.hash);
  return true;
}

bool FileVerifier::RemoveFile(const std::wstring& path) {
  m_cache.Remove(path);
  return DeleteFileConfirmed(path);
}

bool FileVerifier::VerifyFile(std::wstring name, std::wstring path) {
  if (name.empty() || path.empty()) return false;
  // A file the list does not name has nothing to be checked against.
  const PartRecord* listed = FindPartRecord(m_parts, name);
  if (!listed) return false;
  std::wstring temporary = path + kEngineTempSuffix;
  std::wstring stale = path + L".kv$";
  if (!FileExists(path.c_str())) {
    if (!FileExists(temporary.c_str())) return false;
    if (static_cast<double>(GetFileSizeByPath(temporary.c_str())) != listed->dSize) return false;
    DeleteFileConfirmed(stale);
    m_cache.Remove(path);  // whatever stood there before is replaced
    if (!MoveFileConfirmed(temporary, path, false)) return false;
  }
  FileCheck check = CheckFile(path, listed->dwHash, listed->dSize);
  Remember(path, check);
  return check.matched;
}
