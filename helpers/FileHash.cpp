// The block-wise file hash: SuperFastHash over 64 KiB blocks, carried from block to block.
#include "helpers/FileHash.h"

#include <cstdio>


namespace {

const int kBlock = 65536;

// Reads exactly count bytes; a short read means the file changed or could not be read.
bool ReadFully(FILE* stream, unsigned char* buffer, size_t count) {
  return count == 0 || fread(buffer, count, 1, stream) == 1;
}

}  // namespace

uint32_t HashFileStream(FILE* stream) {
  if (!stream) return 0;
  // 64-bit positions: a file of 2 GiB or more is hashed for real, seeded with the low 32 bits of
  // its size, so smaller files hash exactly as the part list's producer hashes them.
  if (_fseeki64(stream, 0, SEEK_END) != 0) return 0;
  long long size = _ftelli64(stream);
  if (size < 0 || _fseeki64(stream, 0, SEEK_SET) != 0) return 0;

  uint32_t h = static_cast<uint32_t>(size);
  unsigned char buffer[kBlock];
  for (long long blocks = size / kBlock; blocks > 0; --blocks) {
    if (!ReadFully(stream, buffer, kBlock)) return 0;
    h = SuperFastHash(reinterpret_cast<const char*>(buffer), kBlock, h);  // whole 4-byte groups
  }
  int tail = static_cast<int>(size % kBlock);
  if (tail <= 0) return h;
  if (!ReadFully(stream, buffer, tail)) return 0;
  return SuperFastHash(reinterpret_cast<const char*>(buffer), tail, h);
}

uint32_t GetFileHash(const char* path) {
  if (!path) return 0;
  FILE* stream = fopen(path, "rb");
  if (!stream) return 0;
  uint32_t h = HashFileStream(stream);
  fclose(stream);
  return h;
}
