// Counts the bytes a library holds through allocation functions handed to it (OpenSSL's
// CRYPTO_set_mem_functions, libcurl's curl_global_init_mem): what it holds now and at most.
#pragma once
#include <atomic>
#include <cstddef>

namespace downtest {

struct AllocCount {
  std::atomic<long long> bytes{0};
  std::atomic<long long> blocks{0};
  std::atomic<long long> peakBytes{0};
  // Allocations of at least kLargeBlock bytes so far (a TLS read buffer with read-ahead is one).
  std::atomic<long long> largeAllocations{0};
  static const size_t kLargeBlock = 64 * 1024;

  // malloc, realloc and free of the library, each block behind a header that holds its size,
  // on the engine's own heaps (LibraryHeaps.h) as the library's blocks are without counting.
  // Realloc takes null (an allocation) and size 0 (a free) as OpenSSL hands them over.
  void* Allocate(size_t n);
  void* Reallocate(void* data, size_t n);
  void Free(void* data);
  // Starts the peak from the bytes held now.
  void ResetPeak() { peakBytes = bytes.load(); }

 private:
  void Grow(long long delta);
};

// OpenSSL's allocations counted from its first one: false when it had allocated already.
bool CountOpenSslAllocations(AllocCount* count);
// libcurl's allocations counted: its global start-up with counting functions (it must be the
// first curl_global_init of the process).
bool CountCurlAllocations(AllocCount* count);

}  // namespace downtest
