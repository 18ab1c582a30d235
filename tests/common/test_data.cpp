// Test data and a clock shared by the test programs.
#include "test_data.h"

#include <windows.h>

namespace rvtest {

std::string MixedBytes(size_t size, uint32_t seed) {
  std::string out(size, '\0');
  uint32_t x = 2463534242u + seed * 7919u;
  for (char& c : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  return out;
}

double Now() {
  LARGE_INTEGER f, t;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) / static_cast<double>(f.QuadPart);
}

}  // namespace rvtest
