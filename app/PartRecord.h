// One file of the part list "checkdownloadlist.dat": where it lies, its size, hash and CDN folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PartRecord {
  std::string strFolder;  // backslash-separated folder from the folder lines, "" = install folder
  std::string strName;    // the file's own name (ANSI code page); the key of every look-up
  std::string strInfo;    // free text of the first bracket; nothing reads it
  double dSize = 0.0;     // expected size in bytes
  uint32_t dwHash = 0;    // expected block-wise hash
  int32_t nDir = 0;       // CDN folder number: the file lies at "<base><nDir>/<name>"
  std::wstring wstrExtra; // unused
};

using PartRecords = std::vector<PartRecord>;
