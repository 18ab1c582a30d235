// Opening the engine's files through confirmed handles.
#include "down/ConfirmedOpen.h"

#include <fcntl.h>
#include <io.h>

#include <cstdint>
#include <string>

#include "helpers/ConfirmedFile.h"
#include "helpers/ProtectedFolder.h"

HANDLE OpenOrCreateConfirmed(const char* path, DWORD access, DWORD share, DWORD flagsAndAttributes,
                             bool* created) {
  std::string name(path);
  // Another thread may make or remove the file between the two steps: a few rounds settle it.
  for (int round = 0; round < 3; ++round) {
    HANDLE h = CreateFileConfirmed(name, access, share, OPEN_EXISTING, flagsAndAttributes);
    if (h != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_NOT_FOUND) {
      if (created) *created = false;
      return h;
    }
    h = CreateFileConfirmed(name, access, share, CREATE_NEW, flagsAndAttributes);
    if (h != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) {
      if (created) *created = h != INVALID_HANDLE_VALUE;
      return h;
    }
  }
  SetLastError(kErrorLinkOnPath);
  return INVALID_HANDLE_VALUE;
}

FILE* OpenConfirmedForUpdate(const char* path) {
  HANDLE h = CreateFileConfirmed(std::string(path), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDWR | _O_BINARY);
  if (fd == -1) {
    CloseHandle(h);
    return nullptr;
  }
  FILE* stream = _fdopen(fd, "rb+");
  if (!stream) _close(fd);  // closes the handle too
  return stream;
}
