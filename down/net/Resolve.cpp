// Host-name look-up bounded in time: a late look-up thread is left to finish on its own.
#include "down/net/Resolve.h"

#include <process.h>

#include <cstring>

#include "down/DownGlobals.h"

namespace {

// Shared by the caller and the look-up thread; whoever lets go last frees it.
struct LookupRecord {
  LONG refs;
  BYTE done;
  char name[131];
};

void Release(LookupRecord* record) {
  if (InterlockedDecrement(&record->refs) == 0) delete record;
}

unsigned __stdcall ResolveHostThread(void* arg) {
  LookupRecord* record = static_cast<LookupRecord*>(arg);
  gethostbyname(record->name);
  __atomic_store_n(&record->done, 1, __ATOMIC_RELEASE);
  Release(record);
  return 0;
}

}  // namespace

hostent* ResolveHost(const char* host) {
  if (!host || strlen(host) >= sizeof(LookupRecord::name)) return nullptr;
  LookupRecord* record = new LookupRecord();
  record->refs = 2;
  record->done = 0;
  strcpy(record->name, host);

  HANDLE thread = reinterpret_cast<HANDLE>(
      _beginthreadex(nullptr, 0, ResolveHostThread, record, 0, nullptr));
  if (!thread) {
    delete record;
    return nullptr;
  }
  WaitForSingleObject(thread, DownScaledMs(2500));
  CloseHandle(thread);
  bool done = __atomic_load_n(&record->done, __ATOMIC_ACQUIRE) != 0;
  Release(record);
  return done ? gethostbyname(host) : nullptr;
}
