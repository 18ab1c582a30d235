// Stands in for the game's updater: records its current folder, its command line and the name in
// RV_PAGE_OPENER of the environment it was given (ctest names each test program so; a program the
// desktop shell started has none) in "launch_record.txt" beside itself (UTF-8, one per line), then
// ends.
#include <winsock2.h>
#include <windows.h>

#include <string>

#include "helpers/StringConv.h"

int wmain() {
  wchar_t self[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring folder(self, n);
  folder.resize(folder.rfind(L'\\'));
  wchar_t current[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, current);
  wchar_t opener[100] = L"";
  DWORD named = GetEnvironmentVariableW(L"RV_PAGE_OPENER", opener, 100);
  if (named >= 100) opener[0] = L'\0';
  std::string record = WStringToUtf8(current) + "\n" + WStringToUtf8(GetCommandLineW()) + "\n" +
                       WStringToUtf8(opener) + "\n";
  // Written aside and renamed: a test that sees the record sees it whole.
  std::wstring part = folder + L"\\launch_record.part";
  HANDLE h = CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 1;
  DWORD put = 0;
  bool written = WriteFile(h, record.data(), static_cast<DWORD>(record.size()), &put, nullptr) && put == record.size();
  CloseHandle(h);
  if (!written) return 1;
  return MoveFileExW(part.c_str(), (folder + L"\\launch_record.txt").c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}
