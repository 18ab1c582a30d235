// A failed scenario's product traced and its threads' stacks taken (see product_diagnosis.h).
#include "product_diagnosis.h"

#include <cstdio>
#include <sstream>

#include "driver_text.h"
#include "gui_driver.h"
#include "test_paths.h"

namespace rvdrive {

std::string HostPath(const std::wstring& path) {
  std::string out;
  // Drops the drive letter and colon and flips backslashes, so "Z:\tmp\a" gives "/tmp/a". Each
  // wchar_t is cut to a char, so only ASCII paths come out right. The path needs at least two
  // characters.
  for (wchar_t c : path.substr(2)) out += c == L'\\' ? '/' : static_cast<char>(c);
  return out;
}

std::string LastLines(const std::string& text, size_t count) {
  size_t at = text.size();
  while (count-- > 0 && at > 0) {
    // Steps back one newline per line. For "a\nb\nc" with count 2, at goes 5, 3, 1 and the result
    // is "b\nc". With fewer lines than count, at reaches 0 and the whole text is returned.
    size_t end = text.rfind('\n', at - 1);
    at = end == std::string::npos ? 0 : end;
  }
  return text.substr(at == 0 ? 0 : at + 1);
}

std::string ThreadStacks(DWORD pid, const std::wstring& folder) {
  std::string out = HostPath(folder) + "/stacks.txt";
  char commands[96];
  // The literal "\n" escapes are turned into newlines by the shell's printf. The pid is written in
  // hex with a 0x prefix.
  snprintf(commands, sizeof commands, "attach 0x%lx\\nbt all\\ndetach\\nquit\\n", static_cast<unsigned long>(pid));
  // A program started from Wine does not get the loader's variables: they are named here.
  uitest::RunNative("printf '" + std::string(commands) + "' | DISPLAY='" + Env("DISPLAY") + "' WINEPREFIX='" +
                        Env("WINEPREFIX") + "' '" + Env("WINELOADER") + "' winedbg > '" + out + "' 2>&1",
                    120000);
  std::istringstream all(rvtest::ReadFileBytes(rvtest::WinPath(out)));
  char own[32];
  // The banner text a thread section must contain, with the pid padded to four hex digits.
  snprintf(own, sizeof own, "in process %04lx ", static_cast<unsigned long>(pid));
  std::string stacks, line;
  bool keep = false;
  while (std::getline(all, line)) {
    // Each "Backtracing for thread" line starts a section, and keep is on only for this pid's
    // sections. Other processes' threads, and any output before the first banner, are dropped.
    if (line.rfind("Backtracing for thread", 0) == 0) keep = line.find(own) != std::string::npos;
    if (keep) stacks += line + "\n";
  }
  return stacks;
}

}  // namespace rvdrive
