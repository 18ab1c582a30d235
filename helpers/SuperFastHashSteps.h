// The steps of SuperFastHash that the block-wise file hash also runs on its own.
#pragma once
#include <cstdint>

namespace sfh {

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

}  // namespace sfh
