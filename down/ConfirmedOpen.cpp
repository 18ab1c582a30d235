// Opening the engine's files through confirmed handles.
#include "down/ConfirmedOpen.h"

#include <fcntl.h>
#include <io.h>

#include <cstdint>
#include <string>

#include "helpers/ConfirmedFile.h"

HANDLE OpenOrCreateConfirmed(const char* path, DWORD access, DWORD share, DWORD flagsAndAttributes,
                             bool* created) {
  HANDLE h = CreateFileConfirmed(std::string(path), access, share, OPEN_ALWAYS, flagsAndAttributes);
  // OPEN_ALWAYS leaves ERROR_ALREADY_EXISTS when the file was already there. That error tells an
  // opened file from a created one, and it is set again so the caller still reads it.
  DWORD error = GetLastError();
  if (created) *created = h != INVALID_HANDLE_VALUE && error != ERROR_ALREADY_EXISTS;
  SetLastError(error);
  return h;
}

FILE* OpenConfirmedForUpdate(const char* path) {
  HANDLE h = CreateFileConfirmed(std::string(path), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  // On success the descriptor owns the handle. On failure the handle is still this function's, so
  // it is closed here.
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDWR | _O_BINARY);
  if (fd == -1) {
    CloseHandle(h);
    return nullptr;
  }
  // The "rb+" mode matches the descriptor's read-write binary flags.
  FILE* stream = _fdopen(fd, "rb+");
  if (!stream) _close(fd);  // closes the handle too
  return stream;
}
