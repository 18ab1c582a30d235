// Writing the uninstall entry under HKEY_LOCAL_MACHINE. UI thread (the finish).
#include "app/UninstallEntry.h"

#include "app/PathText.h"

const wchar_t kUninstallKey[] = L"SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\UNINSTALL\\Lumora";
const wchar_t kPublisherName[] = L"Rororurov";

std::wstring UninstallCommand(const std::wstring& installDir, const std::wstring& uninstallExe) {
  return QuoteIfBlank(CollapseBackslashes(installDir + L"\\" + uninstallExe));
}

namespace {

bool SetText(HKEY key, const wchar_t* name, const std::wstring& value) {
  // The byte count includes the terminating NUL: "abc" gives (3 + 1) * 2 = 8 bytes.
  DWORD bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));  // with the NUL
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), bytes) == ERROR_SUCCESS;
}

}  // namespace

BOOL WriteUninstallEntry(const std::wstring& installDir, const std::wstring& uninstallExe,
                         const std::wstring& displayName) {
  HKEY key = nullptr;
  // An existing key is opened rather than refused, so its values are overwritten.
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_READ | KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return FALSE;
  std::wstring command = UninstallCommand(installDir, uninstallExe);
  // The && chain stops at the first failed write, leaving later values unwritten; DisplayIcon
  // reuses the same command text.
  bool ok = SetText(key, L"UnInstallString", command) && SetText(key, L"DisplayName", displayName) &&
            SetText(key, L"DisplayIcon", command) && SetText(key, L"Publisher", kPublisherName);
  // Closed whether or not every write succeeded.
  RegCloseKey(key);
  return ok;
}
