// Hashes many files with the helpers' block hash in one run, for the package tools' checks.
// usage: e2e_filehash LIST OUT -- LIST holds one path per line (UTF-8); OUT receives
// "HASH<TAB>PATH" per line, HASH as 8 upper-case hex digits. Paths reach GetFileHash in the
// ANSI code page, as the installer passes them.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "helpers/FileHash.h"
#include "helpers/StringConv.h"

namespace {

std::wstring FromUtf8(const std::string& text) {
  if (text.empty()) return std::wstring();
  int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(n, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: e2e_filehash LIST OUT\n");
    return 2;
  }
  std::ifstream list(argv[1], std::ios::binary);
  std::ofstream out(argv[2], std::ios::binary);
  if (!list || !out) {
    fprintf(stderr, "e2e_filehash: cannot open the list or the output\n");
    return 2;
  }
  std::string line;
  while (std::getline(list, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    char hash[16];
    snprintf(hash, sizeof hash, "%08X", GetFileHash(WStringToString(FromUtf8(line)).c_str()));
    out << hash << '\t' << line << '\n';
  }
  return out ? 0 : 1;
}
