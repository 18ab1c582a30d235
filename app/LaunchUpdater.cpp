// The updater's start under a duplicate of the installer's token. UI thread (Play).
#include "app/LaunchUpdater.h"

#include <vector>

#include "app/PathText.h"

const wchar_t kUpdaterName[] = L"autoUpdate.exe";

bool LaunchUpdater(const std::wstring& installDir, HANDLE* process) {
  if (process) *process = nullptr;
  std::wstring program = CollapseBackslashes(installDir + L"\\" + kUpdaterName);
  std::wstring quoted = L"\"" + program + L"\"";
  std::vector<wchar_t> commandLine(quoted.begin(), quoted.end());
  commandLine.push_back(L'\0');

  HANDLE own = nullptr, duplicate = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), MAXIMUM_ALLOWED, &own)) return false;
  BOOL duplicated = DuplicateTokenEx(own, MAXIMUM_ALLOWED, nullptr, SecurityImpersonation, TokenPrimary, &duplicate);
  CloseHandle(own);
  if (!duplicated) return false;

  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info = {};
  BOOL started = CreateProcessAsUserW(duplicate, program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                                      nullptr, installDir.c_str(), &startup, &info);
  CloseHandle(duplicate);
  if (!started) return false;
  CloseHandle(info.hThread);
  if (process)
    *process = info.hProcess;
  else
    CloseHandle(info.hProcess);
  return true;
}
