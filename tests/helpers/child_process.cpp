// Starts helpers_child.exe (its path is compiled in) and waits for it.
#include "child_process.h"

#include "test_paths.h"

namespace helperstest {

// The executable's path is quoted as the command line's first word so a path with spaces stays one
// argument. An empty folder is passed as null, so the child starts in the caller's current folder.
long RunChild(const std::wstring& args, const std::wstring& folder) {
  std::wstring exe = rvtest::WinPath(RV_HELPERS_CHILD);
  std::wstring cmd = L"\"" + exe + L"\" " + args;
  STARTUPINFOW si = {sizeof si};
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(exe.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr,
                      folder.empty() ? nullptr : folder.c_str(), &si, &pi))
    return -1;
  CloseHandle(pi.hThread);
  DWORD code = static_cast<DWORD>(-1);
  // After a 60 s timeout the child is terminated and `code` keeps its initial all-ones value,
  // which the cast returns as -1.
  if (WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0) GetExitCodeProcess(pi.hProcess, &code);
  else TerminateProcess(pi.hProcess, 1);
  CloseHandle(pi.hProcess);
  return static_cast<long>(code);
}

}  // namespace helperstest
