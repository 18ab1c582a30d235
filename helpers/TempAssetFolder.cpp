// The temporary asset folder %TEMP%\Lumora\ , created on demand.
#include "helpers/TempAssetFolder.h"

#include <winsock2.h>
#include <windows.h>

std::wstring GetTempAssetFolder() {
  wchar_t temp[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH + 1, temp);  // ends in a backslash
  std::wstring folder = std::wstring(temp) + L"Lumora\\";
  CreateDirectoryW(folder.c_str(), nullptr);  // an existing folder is fine
  return folder;
}
