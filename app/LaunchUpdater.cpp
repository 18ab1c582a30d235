// The updater's start at Play: with a duplicate of the installer's token only from a path that
// only administrators can change, else as the signed-in user through the desktop shell. UI thread.
#include "app/LaunchUpdater.h"

#include <vector>

#include "app/PathText.h"
#include "app/WorkflowTrace.h"
#include "helpers/AdminOnlyChain.h"
#include "helpers/FileHelpers.h"
#include "helpers/ShellOpen.h"

const wchar_t kUpdaterName[] = L"autoUpdate.exe";

namespace {

// The start under a primary duplicate of this process's token.
bool StartWithOwnToken(const std::wstring& program, const std::wstring& installDir, HANDLE* process) {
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
  DWORD error = GetLastError();
  CloseHandle(duplicate);
  if (!started) {
    TraceWorkflow("updater: not started with this process's token (error %lu)", error);
    return false;
  }
  TraceWorkflow("updater: only administrators can change its path: started with this process's token");
  CloseHandle(info.hThread);
  if (process)
    *process = info.hProcess;
  else
    CloseHandle(info.hProcess);
  return true;
}

}  // namespace

bool LaunchUpdater(const std::wstring& installDir, HANDLE* process) {
  if (process) *process = nullptr;
  std::wstring program = CollapseBackslashes(installDir + L"\\" + kUpdaterName);
  // Nothing to start: the shell is not asked either, as it would tell the user so.
  if (!FileExists(program.c_str())) {
    TraceWorkflow("updater: none in the install folder: nothing started");
    return false;
  }
  std::string why;
  {
    // Every level stays held until the start has returned, so the file judged is the file started.
    AdminOnlyChain chain;
    if (chain.Hold(program)) return StartWithOwnToken(program, installDir, process);
    why = chain.Why();
  }
  bool started = StartProgramAsUser(program.c_str(), installDir.c_str());
  TraceWorkflow("updater: %s: %s", why.c_str(),
                started ? "started as the signed-in user through the desktop shell"
                        : "not started, the desktop shell did not take it");
  return started;
}
