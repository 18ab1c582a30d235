// The hashing and verification threads, one per file, and the wait for a whole group of them.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <string>
#include <vector>

#include "app/FileVerifier.h"

// One file to hash before its transfer (a copy already present).
struct HashSlot {
  std::wstring path;
  bool present = false;        // the file existed when the hashing began
  uint32_t expected = 0;       // the listed hash of the file's name
  double expectedSize = 0.0;   // the listed size (decides for a file of 2 GiB or more)
  uint32_t computed = 0;       // written by HashThread: the file's hash, 0 when not read whole
  FileCheck check;             // written by HashThread: the whole finding, for the cache
  FileVerifier* verifier = nullptr;
};

// One file to verify after its transfer.
struct VerifySlot {
  std::wstring name;  // as listed: the key of the look-ups
  int result = 0;     // written by VerifyThread: 1 verified, else 0
  std::wstring path;
  FileVerifier* verifier = nullptr;
};

// Thread procedures for _beginthreadex; the argument is a HashSlot* or a VerifySlot*.
unsigned __stdcall HashThread(void* slot);
unsigned __stdcall VerifyThread(void* slot);

// Waits until every thread has ended, in groups of at most MAXIMUM_WAIT_OBJECTS handles; null
// handles are skipped. The handles stay open.
void WaitForThreads(const std::vector<HANDLE>& threads);

// Runs proc once per argument, each on a thread of its own, all at once, and returns when every
// one has ended (an argument whose thread cannot start runs on the calling thread).
void RunThreadGroup(unsigned(__stdcall* proc)(void*), const std::vector<void*>& args);
