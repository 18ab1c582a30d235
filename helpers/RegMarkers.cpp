// The install-path and window-handle markers in the maker's registry key.
#include "helpers/RegMarkers.h"

#include <cwchar>

namespace {

// Only opened: without the maker's other software the key is absent and nothing is written.
const wchar_t kMakerKey[] = L"SOFTWARE\\Rororurov";
const size_t kPathChars = 260;

// Sets one value in the maker's key when that key exists; the Windows error code otherwise.
LONG SetMakerValue(const wchar_t* name, DWORD type, const void* data, DWORD size) {
  HKEY key = nullptr;
  LONG result = RegOpenKeyExW(HKEY_LOCAL_MACHINE, kMakerKey, 0, KEY_ALL_ACCESS, &key);
  if (result != ERROR_SUCCESS) return result;
  result = RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size);
  RegCloseKey(key);
  return result;
}

}  // namespace

LONG WriteRegInstallPath(const wchar_t* installPath) {
  if (!installPath) return ERROR_INVALID_PARAMETER;
  size_t length = wcsnlen(installPath, kPathChars);
  if (length >= kPathChars) return ERROR_FILENAME_EXCED_RANGE;
  // The stored value is the whole zero-padded buffer, as the maker's programs read it.
  wchar_t buffer[kPathChars] = {};
  wmemcpy(buffer, installPath, length);
  return SetMakerValue(L"Lumora", REG_SZ, buffer, sizeof buffer);
}

LONG WriteRegLoginHandle(DWORD value) {
  return SetMakerValue(L"VantelLoginHandle", REG_DWORD, &value, sizeof value);
}
