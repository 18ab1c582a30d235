// Test data and a clock shared by the test programs: reproducible mixed bytes, seconds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace rvtest {

// size bytes of every value, in an order that repeats only after many blocks (xorshift32);
// another seed gives other bytes.
std::string MixedBytes(size_t size, uint32_t seed = 0);

// Seconds on the performance counter: the benchmarks' durations.
double Now();

}  // namespace rvtest
