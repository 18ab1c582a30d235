// Hashing a file whole, together with the stamp of the very file that was read.
#pragma once

#include <string>

#include "app/FileHashCache.h"

// Opens the file, takes its stamp. False when it cannot be opened.
bool ReadFileStamp(const std::wstring& path, FileStamp* stamp);

struct StampedHash {
  bool opened = false;  // the file could be opened and its stamp taken
  bool whole = false;   // every byte was read: only then does hash mean anything
  uint32_t hash = 0;
  FileStamp stamp;
};

// The block-wise hash of the file, read through one handle from which the stamp is taken too.
StampedHash HashFileWhole(const std::wstring& path);
