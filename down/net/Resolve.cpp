// Host-name look-up bounded in time: a late look-up thread is left to finish on its own.
#include "down/net/Resolve.h"

#include <process.h>

#include <cstring>

#include "down/DownGlobals.h"

namespace {

HostLookup g_lookup = nullptr;

// Shared by the caller and the look-up thread; whoever lets go last frees it. The thread copies
// the address in: the system's host entry belongs to the thread that looked it up.
struct LookupRecord {
  LONG refs;
  BYTE done;
  BYTE found;
  in_addr address;
  char name[131];
};

void Release(LookupRecord* record) {
  if (InterlockedDecrement(&record->refs) == 0) delete record;
}

unsigned __stdcall ResolveHostThread(void* arg) {
  LookupRecord* record = static_cast<LookupRecord*>(arg);
  HostLookup lookup = __atomic_load_n(&g_lookup, __ATOMIC_ACQUIRE);
  record->found = (lookup ? lookup : LookUpHost)(record->name, &record->address) ? 1 : 0;
  __atomic_store_n(&record->done, 1, __ATOMIC_RELEASE);
  Release(record);
  return 0;
}

}  // namespace

bool LookUpHost(const char* name, in_addr* address) {
  hostent* entry = gethostbyname(name);
  if (!entry || entry->h_addrtype != AF_INET || !entry->h_addr_list || !entry->h_addr_list[0]) {
    return false;
  }
  memcpy(address, entry->h_addr_list[0], sizeof *address);
  return true;
}

void SetHostLookup(HostLookup lookup) { __atomic_store_n(&g_lookup, lookup, __ATOMIC_RELEASE); }

bool ResolveHost(const char* host, in_addr* address) {
  if (!host || strlen(host) >= sizeof(LookupRecord::name)) return false;
  LookupRecord* record = new LookupRecord();
  record->refs = 2;
  record->done = 0;
  record->found = 0;
  strcpy(record->name, host);

  HANDLE thread = reinterpret_cast<HANDLE>(
      _beginthreadex(nullptr, 0, ResolveHostThread, record, 0, nullptr));
  if (!thread) {
    delete record;
    return false;
  }
  WaitForSingleObject(thread, DownScaledMs(2500));
  CloseHandle(thread);
  // The answer of the timed look-up itself: asking the system again would wait without a limit.
  bool found = __atomic_load_n(&record->done, __ATOMIC_ACQUIRE) != 0 && record->found;
  if (found) *address = record->address;
  Release(record);
  return found;
}
