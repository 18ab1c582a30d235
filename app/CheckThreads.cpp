// One thread per file for hashing and verification, and waiting for more than 64 of them. The
// bodies run on those check threads; the group is started and awaited by a worker thread.
#include "app/CheckThreads.h"

#include <process.h>

#include <algorithm>

unsigned __stdcall HashThread(void* argument) {
  HashSlot* slot = static_cast<HashSlot*>(argument);
  if (!slot || !slot->verifier) return 0;
  slot->check = slot->verifier->CheckFile(slot->path, slot->expected, slot->expectedSize);
  slot->computed = slot->check.hashed ? slot->check.hash : 0;
  return 0;
}

unsigned __stdcall VerifyThread(void* argument) {
  VerifySlot* slot = static_cast<VerifySlot*>(argument);
  if (!slot || !slot->verifier) return 0;
  slot->result = slot->verifier->VerifyFile(slot->name, slot->path) ? 1 : 0;
  return 0;
}

void WaitForThreads(const std::vector<HANDLE>& threads) {
  std::vector<HANDLE> live;
  for (HANDLE h : threads)
    if (h) live.push_back(h);
  // One group after another, each waited for whole: when the loop ends, all have ended.
  for (size_t at = 0; at < live.size(); at += MAXIMUM_WAIT_OBJECTS) {
    DWORD count = static_cast<DWORD>(std::min<size_t>(MAXIMUM_WAIT_OBJECTS, live.size() - at));
    WaitForMultipleObjects(count, &live[at], TRUE, INFINITE);
  }
}

void RunThreadGroup(unsigned(__stdcall* proc)(void*), const std::vector<void*>& args) {
  std::vector<HANDLE> threads;
  threads.reserve(args.size());
  for (void* arg : args) {
    HANDLE h = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, proc, arg, 0, nullptr));
    if (!h) proc(arg);
    threads.push_back(h);
  }
  WaitForThreads(threads);
  for (HANDLE h : threads)
    if (h) CloseHandle(h);
}
