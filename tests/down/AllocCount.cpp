// Allocation counting for OpenSSL and libcurl in the tests and benchmarks.
#include "AllocCount.h"

#include <cstdlib>
#include <cstring>

#include <curl/curl.h>
#include <openssl/crypto.h>

#include "down/curl/LibraryHeaps.h"

namespace downtest {

namespace {

const size_t kHeader = 16;  // keeps the blocks as aligned as malloc's

// The first bytes of each block hold the size that was asked for, and the caller gets the block 16
// bytes further on. For example, Allocate(100) takes 116 bytes and returns block + 16.
size_t& SizeOf(char* block) { return *reinterpret_cast<size_t*>(block); }

// The counters the library callbacks report to. Each must be set before its functions are handed
// to the library, which the Count functions below do.
AllocCount* g_openssl = nullptr;
AllocCount* g_curl = nullptr;

void* SslMalloc(size_t n, const char*, int) { return g_openssl->Allocate(n); }
void* SslRealloc(void* p, size_t n, const char*, int) { return g_openssl->Reallocate(p, n); }
void SslFree(void* p, const char*, int) { g_openssl->Free(p); }

void* CurlMalloc(size_t n) { return g_curl->Allocate(n); }
void* CurlRealloc(void* p, size_t n) { return g_curl->Reallocate(p, n); }
void CurlFree(void* p) { g_curl->Free(p); }
void* CurlCalloc(size_t count, size_t n) {
  void* p = g_curl->Allocate(count * n);
  if (p) memset(p, 0, count * n);
  return p;
}
char* CurlStrdup(const char* text) {
  size_t n = strlen(text) + 1;
  char* p = static_cast<char*>(g_curl->Allocate(n));
  if (p) memcpy(p, text, n);
  return p;
}

}  // namespace

// Adds delta, then raises peakBytes to the new total unless another thread has already recorded a
// higher peak. On a failed exchange, peak is reloaded and compared again. For example, with 900
// held, delta 200 and peak 1000, now is 1100 and the peak becomes 1100.
void AllocCount::Grow(long long delta) {
  long long now = bytes += delta;
  for (long long peak = peakBytes; now > peak && !peakBytes.compare_exchange_weak(peak, now);) {
  }
}

void* AllocCount::Allocate(size_t n) {
  char* block = static_cast<char*>(LibraryAlloc(n + kHeader));
  if (!block) return nullptr;
  SizeOf(block) = n;
  Grow(static_cast<long long>(n));
  ++blocks;
  if (n >= kLargeBlock) ++largeAllocations;
  return block + kHeader;
}

void AllocCount::Free(void* data) {
  if (!data) return;
  char* block = static_cast<char*>(data) - kHeader;
  // Freeing only lowers bytes, so the peak is left alone.
  bytes -= static_cast<long long>(SizeOf(block));
  --blocks;
  LibraryFree(block);
}

void* AllocCount::Reallocate(void* data, size_t n) {
  if (!data) return Allocate(n);
  if (n == 0) {
    Free(data);
    return nullptr;
  }
  char* block = static_cast<char*>(data) - kHeader;
  // The old size is read before the block can move.
  long long old = static_cast<long long>(SizeOf(block));
  char* moved = static_cast<char*>(LibraryRealloc(block, n + kHeader));
  // On failure the old block and all counts stay as they were.
  if (!moved) return nullptr;
  SizeOf(moved) = n;
  // Counts a block only when it crosses into the large size: 40000 to 70000 counts, 70000 to 80000
  // does not. The block count does not change.
  if (n >= kLargeBlock && static_cast<size_t>(old) < kLargeBlock) ++largeAllocations;
  Grow(static_cast<long long>(n) - old);
  return moved + kHeader;
}

bool CountOpenSslAllocations(AllocCount* count) {
  g_openssl = count;
  // OpenSSL takes new functions only before its first allocation; a return of 1 means it took
  // them.
  return CRYPTO_set_mem_functions(SslMalloc, SslRealloc, SslFree) == 1;
}

bool CountCurlAllocations(AllocCount* count) {
  g_curl = count;
  return curl_global_init_mem(CURL_GLOBAL_ALL, CurlMalloc, CurlFree, CurlRealloc, CurlStrdup,
                              CurlCalloc) == CURLE_OK;
}

}  // namespace downtest
