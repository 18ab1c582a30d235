// Existence and size queries for files and folders.
#include "helpers/FileHelpers.h"

#include <winsock2.h>
#include <windows.h>

#include "helpers/StringConv.h"

bool FileExists(const wchar_t* path) {
  if (!path || !*path) return false;
  // No data access: this only asks whether the file can be opened (a folder cannot, this way).
  HANDLE h = CreateFileW(path, 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

uint64_t GetFileSizeByPath(const wchar_t* path) {
  if (!path) return 0;
  HANDLE h = CreateFileW(path, FILE_READ_EA, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 0;
  DWORD high = 0;
  DWORD low = GetFileSize(h, &high);
  CloseHandle(h);
  if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return 0;
  return (static_cast<uint64_t>(high) << 32) | low;
}

bool DirectoryExists(std::string path) {
  if (path.empty()) return false;
  // A wildcard would make the search below match other names.
  if (path.find_first_of("*?") != std::string::npos) return false;
  char last = path.back();
  if (last == '\\' || last == '/') path.pop_back();
  if (path.empty()) return false;
  std::wstring wide = StringToWString(path);
  // A drive root has no directory entry of its own for the search to find.
  if (wide.size() == 2 && wide[1] == L':') {
    DWORD attrs = GetFileAttributesW((wide + L"\\").c_str());
    return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY);
  }
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(wide.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  return (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}
