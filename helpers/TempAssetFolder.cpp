// The temporary asset folder %TEMP%\Lumora\ , created on demand, and fresh folders inside it.
#include "helpers/TempAssetFolder.h"

#include <winsock2.h>
#include <windows.h>

#include <cwchar>

std::wstring GetTempAssetFolder() {
  wchar_t temp[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH + 1, temp);  // ends in a backslash
  std::wstring folder = std::wstring(temp) + L"Lumora\\";
  CreateDirectoryW(folder.c_str(), nullptr);  // an existing folder is fine
  return folder;
}

std::wstring MakeFreshAssetFolder() {
  std::wstring parent = GetTempAssetFolder();
  LARGE_INTEGER counter = {};
  QueryPerformanceCounter(&counter);
  // Another program may have made the folder of a name first: CreateDirectoryW fails on an
  // existing one, so a folder it gives is this call's own; take the next name then.
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    wchar_t name[40];
    swprintf(name, 40, L"run%lu-%08lx", GetCurrentProcessId(), static_cast<unsigned long>(counter.LowPart + attempt));
    std::wstring folder = parent + name;
    if (CreateDirectoryW(folder.c_str(), nullptr)) return folder + L"\\";
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  return std::wstring();
}
