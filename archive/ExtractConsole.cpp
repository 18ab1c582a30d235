// Console output of the extraction, in the OEM code page as a console shows it.
#include "archive/ExtractConsole.h"

#include <winsock2.h>
#include <windows.h>

#include <cstdio>

namespace {
// Sizes the OEM text first (null buffer), then converts into a string of that size; the length
// passed excludes the terminator, so only the path's bytes are written.
void PrintPath(const std::wstring& path) {
  int n = WideCharToMultiByte(CP_OEMCP, 0, path.c_str(), static_cast<int>(path.size()), nullptr, 0,
                              nullptr, nullptr);
  // An empty path, or one that cannot be converted, prints nothing.
  if (n <= 0) return;
  std::string oem(n, '\0');
  WideCharToMultiByte(CP_OEMCP, 0, path.c_str(), static_cast<int>(path.size()), &oem[0], n, nullptr,
                      nullptr);
  std::fwrite(oem.data(), 1, oem.size(), stdout);
}
}  // namespace

void PrintItemLine(const char* word, const std::wstring& path) {
  std::fputs(word, stdout);
  PrintPath(path);
}

void PrintLineEnd() { std::fputs("\n", stdout); }

// The path goes between the text and the line end, so an unconvertible path still ends its line.
void PrintErrorLine(const char* text, const std::wstring& path) {
  std::fputs(text, stdout);
  PrintPath(path);
  PrintLineEnd();
}
