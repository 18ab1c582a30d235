// Windows paths of the source and build trees for test programs running under Wine.
#include "test_paths.h"

#include <winsock2.h>
#include <windows.h>
#include <shellapi.h>

#include <cstdlib>
#include <stdexcept>

namespace rvtest {

// Throws when the variable is missing or empty, naming the variable in the message.
static std::string EnvOrDie(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v) throw std::runtime_error(std::string(name) + " is not set: run tests through ctest");
  return v;
}

std::wstring WinPath(const std::string& unixPath) {
  std::wstring w = L"Z:";
  // With length -1 the count includes the terminating NUL, hence n - 1 characters. "/a/b" gives
  // "Z:\a\b"; an empty or unconvertible path gives just "Z:".
  int n = MultiByteToWideChar(CP_UTF8, 0, unixPath.c_str(), -1, nullptr, 0);
  std::wstring tail(n > 0 ? n - 1 : 0, L'\0');
  if (n > 1) MultiByteToWideChar(CP_UTF8, 0, unixPath.c_str(), -1, &tail[0], n);
  for (auto& c : tail) if (c == L'/') c = L'\\';
  return w + tail;
}

std::wstring SourcePath(const std::string& relative) {
  return WinPath(EnvOrDie("RV_SOURCE_DIR") + "/" + relative);
}

std::wstring BuildPath(const std::string& relative) {
  return WinPath(EnvOrDie("RV_BUILD_DIR") + "/" + relative);
}

static void RemoveTree(const std::wstring& dir) {
  std::wstring from = dir + L'\0';  // SHFileOperation wants a double-NUL-terminated list
  SHFILEOPSTRUCTW op = {};
  op.wFunc = FO_DELETE;
  op.pFrom = from.c_str();
  // Shows no prompts or progress. A failed deletion, such as of a folder that does not exist yet,
  // is ignored.
  op.fFlags = FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
  SHFileOperationW(&op);
}

std::wstring FreshDir(const std::string& name) {
  wchar_t exe[MAX_PATH];
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  std::wstring prog = exe;
  // Keeps only the file name without folder or extension: "...\foo_test.exe" gives "foo_test".
  prog = prog.substr(prog.find_last_of(L"\\/") + 1);
  prog = prog.substr(0, prog.find_last_of(L'.'));
  std::wstring base = BuildPath("tmp");
  // CreateDirectoryW fails on a folder that already exists, and that failure is ignored, so these
  // two levels are made once and reused afterwards.
  CreateDirectoryW(base.c_str(), nullptr);
  base += L"\\" + prog;
  CreateDirectoryW(base.c_str(), nullptr);
  // WinPath turns slashes into backslashes, and its "Z:" is cut off, so the name "run" gives
  // "<build>\tmp\foo_test\run". That folder is removed with its content and then made anew.
  std::wstring dir = base + L"\\" + WinPath(name).substr(2);
  RemoveTree(dir);
  CreateDirectoryW(dir.c_str(), nullptr);
  return dir;
}

std::string ReadFileBytes(const std::wstring& path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return {};
  std::string out;
  char buf[65536];
  DWORD got = 0;
  while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got) out.append(buf, got);
  CloseHandle(h);
  return out;
}

bool WriteFileBytes(const std::wstring& path, const std::string& bytes) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD put = 0;
  // True only when every byte was written. CREATE_ALWAYS has already emptied any existing file.
  bool ok = WriteFile(h, bytes.data(), (DWORD)bytes.size(), &put, nullptr) && put == bytes.size();
  CloseHandle(h);
  return ok;
}

std::string BrowserLog() { return ReadFileBytes(BuildPath("harness/browser.log")); }

std::string OpenedByThisProgram() {
  const char* name = getenv("RV_PAGE_OPENER");
  // Uses the same " opened-by=<name>" form that BrowserLog lines carry, so a test can search the
  // log for it.
  return name && *name ? std::string(" opened-by=") + name : std::string();
}

}  // namespace rvtest
