// Paths the test programs use: the source tree, the build tree and per-test scratch folders,
// all as Windows paths (Wine maps the Linux root to drive Z:).
#pragma once
#include <string>

namespace rvtest {

// Converts a Linux path to the Windows path Wine gives it ("/a/b" -> "Z:\a\b").
std::wstring WinPath(const std::string& unixPath);
// A file or folder of the source tree, given relative to its top ("tests/data/x").
std::wstring SourcePath(const std::string& relative);
// A file or folder of the build tree, given relative to its top.
std::wstring BuildPath(const std::string& relative);
// A new, empty folder under build/tmp for this test program and the given name.
std::wstring FreshDir(const std::string& name);
// The whole content of a file ("" when it cannot be read).
std::string ReadFileBytes(const std::wstring& path);
// Writes a file whole; false on failure.
bool WriteFileBytes(const std::wstring& path, const std::string& bytes);
// The log of the harness's browser stand-in: one line per page opened, its URL followed by
// " opened-by=<name>" when the process that started the browser had RV_PAGE_OPENER=<name> in the
// environment it started with (ctest gives each test program its name so; a page the desktop
// shell opened has none).
std::string BrowserLog();
// " opened-by=<name>" for this test program's RV_PAGE_OPENER; "" when it has none.
std::string OpenedByThisProgram();

}  // namespace rvtest
