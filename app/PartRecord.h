// PartRecord: one file of the CDN's part list (folder, name, info, size, hash, CDN folder number).
#pragma once
#include <cstdint>
#include <string>

struct PartRecord {
  std::string folder;  // narrow (ANSI code page)
  std::string name;
  std::string info;
  double size = 0;     // bytes
  uint32_t hash = 0;   // block-wise hash of the file
  int32_t nDir = 0;    // CDN folder number
};
