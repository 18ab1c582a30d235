// SuperFastHash (Paul Hsieh's published algorithm), started from a given value.
#include "helpers/FileHash.h"

#include "SuperFastHashSteps.h"

uint32_t SuperFastHash(const char* data, int length, uint32_t start) {
  if (!data || length < 1) return 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(data);
  uint32_t h = sfh::CoreLoop(p, length >> 2, start);
  p += (length >> 2) * 4;
  switch (length & 3) {
    case 3:
      h += sfh::Word(p);
      h ^= h << 16;
      h ^= sfh::SignedByte(p[2]) << 18;
      h += h >> 11;
      break;
    case 2:
      h += sfh::Word(p);
      h ^= h << 11;
      h += h >> 17;
      break;
    case 1:
      h += sfh::SignedByte(p[0]);
      h ^= h << 10;
      h += h >> 1;
      break;
  }
  return sfh::Avalanche(h);
}
