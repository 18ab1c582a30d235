// Running the helpers' child program from a test and waiting for its exit code.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <string>

namespace helperstest {

// Runs helpers_child.exe with the arguments in the folder (empty: the test's own); returns its
// exit code, or -1 when it could not be started or did not end within 60 s.
long RunChild(const std::wstring& args, const std::wstring& folder = L"");

}  // namespace helperstest
