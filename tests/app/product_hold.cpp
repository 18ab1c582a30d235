// Linked into the test product only: holds its workers at named moments of the workflow while a
// test wants them held. With RV_WORKFLOW_HOLD naming a folder, a worker reaching a moment adds a
// line "<moment>" to "reached.txt" there, then waits while a file named after the moment exists.
#include <winsock2.h>
#include <windows.h>

#include <string>

#include "app/WorkflowMoments.h"

namespace {

std::wstring& HoldFolder() {
  static std::wstring folder;
  return folder;
}

void AppendReached(const char* moment) {
  static CRITICAL_SECTION* lock = [] {
    auto* cs = new CRITICAL_SECTION;
    InitializeCriticalSection(cs);
    return cs;
  }();
  EnterCriticalSection(lock);
  HANDLE file = CreateFileW((HoldFolder() + L"\\reached.txt").c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    std::string line = std::string(moment) + "\r\n";
    DWORD written = 0;
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(file);
  }
  LeaveCriticalSection(lock);
}

void HoldAt(const char* moment) {
  AppendReached(moment);
  std::wstring hold = HoldFolder() + L"\\";
  for (const char* c = moment; *c; ++c) hold += static_cast<wchar_t>(*c);
  while (GetFileAttributesW(hold.c_str()) != INVALID_FILE_ATTRIBUTES) Sleep(20);
}

// Installed before the program's own start-up runs.
const bool g_installed = [] {
  wchar_t folder[MAX_PATH] = {};
  DWORD n = GetEnvironmentVariableW(L"RV_WORKFLOW_HOLD", folder, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return false;
  HoldFolder() = folder;
  g_atWorkflowMoment = &HoldAt;
  return true;
}();

}  // namespace
