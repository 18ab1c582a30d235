// The threads of the engine that make TLS requests: a small stack, and OpenSSL's state of the
// thread freed when it ends.
#pragma once
#include <winsock2.h>
#include <windows.h>

// Address space reserved for each such thread's stack: the linker's default of 2 MB for each of
// a long list's transfers would crowd a 32-bit process. (Wine gives every thread a megabyte of
// its own whatever this size; the number of transfers at once bounds that.)
const unsigned kTlsThreadStackBytes = 256 * 1024;

// Starts body(argument) on a new thread (a handle to close, or null when it did not start).
// After body returns, the thread frees the state OpenSSL keeps per thread (error queue, random
// generators): the static OpenSSL frees it only when asked, so every thread that made a TLS
// request would otherwise leave it behind.
HANDLE StartTlsThread(unsigned(__stdcall* body)(void*), void* argument);

// Frees the state OpenSSL keeps for the calling thread. A thread of the caller's that called the
// engine (which runs one transfer on the calling thread) calls it before it ends.
void ReleaseThreadTlsState();
