// Allocation functions of OpenSSL and libcurl over a few heaps, chosen by the calling thread.
#include "down/curl/LibraryHeaps.h"

#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstring>

#include <curl/curl.h>
#include <openssl/crypto.h>

#include "down/DownGlobals.h"

namespace {

// Before each block: its heap. 16 bytes keep the block as aligned as malloc's on both targets.
const size_t kHeader = 16;
const int kMostHeaps = 64;

struct Heaps {
  HANDLE each[kMostHeaps];
  int count;
};

// Made on first use (a function-local static: concurrent first callers wait for it). A heap
// that cannot be made is the process's heap.
const Heaps& TheHeaps() {
  static const Heaps heaps = [] {
    Heaps made{};
    made.count = DownProcessorCount() < kMostHeaps ? DownProcessorCount() : kMostHeaps;
    for (int i = 0; i < made.count; ++i) {
      made.each[i] = HeapCreate(0, 0, 0);
      if (!made.each[i]) made.each[i] = GetProcessHeap();
    }
    return made;
  }();
  return heaps;
}

// A thread takes the next heap in turn at its first allocation and keeps it.
HANDLE HeapOfThisThread() {
  const Heaps& heaps = TheHeaps();
  static std::atomic<unsigned> next{0};
  thread_local HANDLE mine = heaps.each[next++ % static_cast<unsigned>(heaps.count)];
  return mine;
}

HANDLE& OwnerOf(char* start) { return *reinterpret_cast<HANDLE*>(start); }

void* Allocate(size_t bytes, DWORD flags) {
  if (bytes > SIZE_MAX - kHeader) return nullptr;
  HANDLE heap = HeapOfThisThread();
  char* start = static_cast<char*>(HeapAlloc(heap, flags, bytes + kHeader));
  if (!start) return nullptr;
  OwnerOf(start) = heap;
  return start + kHeader;
}

void* SslMalloc(size_t bytes, const char*, int) { return LibraryAlloc(bytes); }
void* SslRealloc(void* block, size_t bytes, const char*, int) {
  return LibraryRealloc(block, bytes);
}
void SslFree(void* block, const char*, int) { LibraryFree(block); }

void* CurlCalloc(size_t count, size_t size) {
  if (size != 0 && count > SIZE_MAX / size) return nullptr;
  return Allocate(count * size, HEAP_ZERO_MEMORY);
}
char* CurlStrdup(const char* text) {
  size_t bytes = strlen(text) + 1;
  char* copy = static_cast<char*>(LibraryAlloc(bytes));
  if (copy) memcpy(copy, text, bytes);
  return copy;
}

}  // namespace

void* LibraryAlloc(size_t bytes) { return Allocate(bytes, 0); }

void* LibraryRealloc(void* block, size_t bytes) {
  if (!block) return LibraryAlloc(bytes);
  if (bytes == 0) {
    LibraryFree(block);
    return nullptr;
  }
  if (bytes > SIZE_MAX - kHeader) return nullptr;
  char* start = static_cast<char*>(block) - kHeader;
  HANDLE heap = OwnerOf(start);
  // The block stays on its heap; the header moves with it.
  char* moved = static_cast<char*>(HeapReAlloc(heap, 0, start, bytes + kHeader));
  return moved ? moved + kHeader : nullptr;
}

void LibraryFree(void* block) {
  if (!block) return;
  char* start = static_cast<char*>(block) - kHeader;
  HeapFree(OwnerOf(start), 0, start);
}

bool UseLibraryHeapsForOpenSsl() {
  // OpenSSL refuses new functions after its first allocation through its own, but not after
  // one through functions handed to it: those are kept, or their blocks would reach ours.
  CRYPTO_malloc_fn given;
  CRYPTO_get_mem_functions(&given, nullptr, nullptr);
  if (given != CRYPTO_malloc) return given == SslMalloc;
  return CRYPTO_set_mem_functions(SslMalloc, SslRealloc, SslFree) == 1;
}

int StartCurlOnLibraryHeaps() {
  return curl_global_init_mem(CURL_GLOBAL_ALL, LibraryAlloc, LibraryFree, LibraryRealloc,
                              CurlStrdup, CurlCalloc);
}

bool LibraryHeapsValid() {
  const Heaps& heaps = TheHeaps();
  for (int i = 0; i < heaps.count; ++i) {
    if (!HeapValidate(heaps.each[i], 0, nullptr)) return false;
  }
  return true;
}

bool IsLibraryBlock(const void* block) {
  if (!block) return false;
  char* start = static_cast<char*>(const_cast<void*>(block)) - kHeader;
  const Heaps& heaps = TheHeaps();
  for (int i = 0; i < heaps.count; ++i) {
    if (OwnerOf(start) == heaps.each[i]) return HeapValidate(heaps.each[i], 0, start) != FALSE;
  }
  return false;
}
