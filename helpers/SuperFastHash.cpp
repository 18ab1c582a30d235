// SuperFastHash (Paul Hsieh's published algorithm), started from a given value.
#include "helpers/FileHash.h"

#include <cstdint>

namespace {

// Two bytes as a little-endian 16-bit word.
inline uint32_t Word(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
// One byte read as signed and widened with its sign (arithmetic on it wraps modulo 2^32).
inline uint32_t SignedByte(unsigned char b) { return static_cast<uint32_t>(int32_t(int8_t(b))); }

// The core loop over groups of four bytes.
inline uint32_t CoreLoop(const unsigned char* p, int groups, uint32_t h) {
  for (; groups > 0; --groups, p += 4) {
    h += Word(p);
    uint32_t tmp = (Word(p + 2) << 11) ^ h;
    h = (h << 16) ^ tmp;
    h += h >> 11;
  }
  return h;
}

// The final avalanche.
inline uint32_t Avalanche(uint32_t h) {
  h ^= h << 3;
  h += h >> 5;
  h ^= h << 4;
  h += h >> 17;
  h ^= h << 25;
  h += h >> 6;
  return h;
}

}  // namespace

uint32_t SuperFastHash(const char* data, int length, uint32_t start) {
  if (!data || length < 1) return 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(data);
  uint32_t h = CoreLoop(p, length >> 2, start);
  p += (length >> 2) * 4;
  switch (length & 3) {
    case 3:
      h += Word(p);
      h ^= h << 16;
      h ^= SignedByte(p[2]) << 18;
      h += h >> 11;
      break;
    case 2:
      h += Word(p);
      h ^= h << 11;
      h += h >> 17;
      break;
    case 1:
      h += SignedByte(p[0]);
      h ^= h << 10;
      h += h >> 1;
      break;
  }
  return Avalanche(h);
}
