// Points this process's temporary folder (TMP) elsewhere for one test; child processes started
// meanwhile inherit it.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <string>

namespace helperstest {

class TempFolderAt {
 public:
  explicit TempFolderAt(const std::wstring& dir) {
    wchar_t old[MAX_PATH] = {};
    had_ = GetEnvironmentVariableW(L"TMP", old, MAX_PATH) > 0;
    old_ = old;
    SetEnvironmentVariableW(L"TMP", dir.c_str());
  }
  ~TempFolderAt() { SetEnvironmentVariableW(L"TMP", had_ ? old_.c_str() : nullptr); }
  TempFolderAt(const TempFolderAt&) = delete;
  TempFolderAt& operator=(const TempFolderAt&) = delete;

 private:
  bool had_;
  std::wstring old_;
};

}  // namespace helperstest
