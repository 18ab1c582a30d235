// What a product under test was doing when its scenario failed: the last lines of its trace and
// the stacks of its threads.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <string>

namespace rvdrive {

// A Z: path of the test's own (ASCII) folders as the host sees it.
std::string HostPath(const std::wstring& path);
// The last count lines of a text.
std::string LastLines(const std::string& text, size_t count);
// The backtraces of one process's threads, by the debugger of the prefix (which attaches for
// the moment it takes and detaches again); its whole output is kept in folder\stacks.txt.
std::string ThreadStacks(DWORD pid, const std::wstring& folder);

}  // namespace rvdrive
