// Block-wise hash of one open file, with its stamp, telling a whole read from a short one. Any
// thread (the check threads).
#include "app/StampedHash.h"

#include <winsock2.h>
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "helpers/FileHash.h"

namespace {

// Others may read the file meanwhile; a writer or a rename changes the stamp, which the cache
// notices on the next look-up.
HANDLE OpenForHash(const std::wstring& path) {
  return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

bool StampOf(HANDLE file, FileStamp* stamp) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  stamp->size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  stamp->writeTime = (static_cast<uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                     info.ftLastWriteTime.dwLowDateTime;
  stamp->fileIndex = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  stamp->volume = info.dwVolumeSerialNumber;
  return true;
}

}  // namespace

bool ReadFileStamp(const std::wstring& path, FileStamp* stamp) {
  HANDLE file = OpenForHash(path);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool ok = StampOf(file, stamp);
  CloseHandle(file);
  return ok;
}

StampedHash HashFileWhole(const std::wstring& path) {
  StampedHash result;
  HANDLE file = OpenForHash(path);
  if (file == INVALID_HANDLE_VALUE) return result;
  if (!StampOf(file, &result.stamp)) {
    CloseHandle(file);
    return result;
  }
  result.opened = true;
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(file);
    return result;
  }
  FILE* stream = _fdopen(fd, "rb");
  if (!stream) {
    _close(fd);  // closes the handle too
    return result;
  }
  result.hash = HashFileStream(stream);
  // The hash helper leaves the stream after the bytes it read: a short read stops early, and
  // a file that grew or shrank meanwhile no longer matches the stamp's size.
  long long at = _ftelli64(stream);
  long long end = (_fseeki64(stream, 0, SEEK_END) == 0) ? _ftelli64(stream) : -1;
  result.whole = at >= 0 && static_cast<uint64_t>(at) == result.stamp.size && end == at;
  fclose(stream);
  return result;
}
