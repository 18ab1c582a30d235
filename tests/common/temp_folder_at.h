// Points this process's temporary folder (TMP and TEMP) elsewhere for one test; child processes
// started meanwhile inherit it.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <string>

namespace rvtest {

class TempFolderAt {
 public:
  explicit TempFolderAt(const std::wstring& dir) {
    for (Variable& v : variables_) {
      wchar_t old[MAX_PATH] = {};
      v.had = GetEnvironmentVariableW(v.name, old, MAX_PATH) > 0;
      v.old = old;
      SetEnvironmentVariableW(v.name, dir.c_str());
    }
  }
  ~TempFolderAt() {
    for (const Variable& v : variables_) SetEnvironmentVariableW(v.name, v.had ? v.old.c_str() : nullptr);
  }
  TempFolderAt(const TempFolderAt&) = delete;
  TempFolderAt& operator=(const TempFolderAt&) = delete;

 private:
  struct Variable {
    const wchar_t* name;
    bool had;
    std::wstring old;
  } variables_[2] = {{L"TMP", false, {}}, {L"TEMP", false, {}}};
};

}  // namespace rvtest
