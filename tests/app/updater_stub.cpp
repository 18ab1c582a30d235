// Stands in for the game's updater: records its current folder and command line in
// "launch_record.txt" beside itself (UTF-8, one per line), then ends.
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
  std::string record = WStringToUtf8(current) + "\n" + WStringToUtf8(GetCommandLineW()) + "\n";
  HANDLE h = CreateFileW((folder + L"\\launch_record.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 1;
  DWORD put = 0;
  WriteFile(h, record.data(), static_cast<DWORD>(record.size()), &put, nullptr);
  CloseHandle(h);
  return 0;
}
