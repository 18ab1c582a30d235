// The heaps behind OpenSSL's and libcurl's allocations: one per processor, each thread on one.
//
// A TLS set-up costs OpenSSL thousands of allocations, and a many-file call runs a hundred
// threads. On one heap they all meet at its lock, and under Wine a contended heap lock is a
// critical section whose waiters queue behind a spin lock: a 200-file call spent about half its
// CPU spinning there (Wine's RtlWaitOnAddress and RtlWakeAddressSingle), and its size probes
// twice the time they take without it. Spread over one heap per processor, threads seldom meet.
// A block remembers its heap, so any thread may resize or release it.
#pragma once
#include <cstddef>

// malloc, realloc and free over the heaps. LibraryRealloc takes a null block (an allocation)
// and a size of 0 (a release, answered with null) as OpenSSL hands them over; a failed
// resize keeps the block. Blocks are as aligned as malloc's.
void* LibraryAlloc(size_t bytes);
void* LibraryRealloc(void* block, size_t bytes);
void LibraryFree(void* block);

// Hands OpenSSL the functions above: false when it allocated already, or was handed other
// functions (it keeps those). Starts libcurl with them (curl_global_init_mem): libcurl's
// result; a libcurl started before keeps its functions.
bool UseLibraryHeapsForOpenSsl();
int StartCurlOnLibraryHeaps();

// Tests: every heap checked (HeapValidate); false when one is damaged. Whether a block of a
// library came from these functions (its header names one of the heaps, which holds it).
bool LibraryHeapsValid();
bool IsLibraryBlock(const void* block);
