// Start-up and exit of the engine's globals.
#include "down/DownGlobals.h"

#include <cstdlib>
#include <ctime>

std::vector<CDownBase*> g_DownList;
CRITICAL_SECTION g_csDownList;
CRITICAL_SECTION g_csLogFile;
BYTE g_bWsaInit = 0;
int g_nFileEntryId = 0;
int g_nSegmentId = 0;

static int g_nTimeScalePercent = 100;
// 64 KiB: as fast as larger buffers under Wine (each read costs a round trip to its server, and
// TLS hands over one 16 KiB record at a time anyway), small enough for hundreds at once.
static int g_nReceiveBufferBytes = 64 * 1024;

void InitDownGlobals() {
  g_DownList.clear();
  srand(static_cast<unsigned>(time(nullptr)));
  InitializeCriticalSection(&g_csDownList);
  InitializeCriticalSection(&g_csLogFile);
  WSADATA wsa;
  g_bWsaInit = WSAStartup(MAKEWORD(1, 1), &wsa) == 0 ? 1 : 0;
  atexit(FreeDownGlobals);
}

void FreeDownGlobals() {
  if (g_bWsaInit) WSACleanup();
  // Objects of calls still running may hold the locks: they stay, only the storage goes.
  std::vector<CDownBase*>().swap(g_DownList);
}

namespace {
struct DownGlobalsStarter {
  DownGlobalsStarter() { InitDownGlobals(); }
} g_starter;
}  // namespace

void SetDownTimeScale(int percent) {
  __atomic_store_n(&g_nTimeScalePercent, percent > 0 ? percent : 1, __ATOMIC_RELEASE);
}

int GetDownTimeScale() { return __atomic_load_n(&g_nTimeScalePercent, __ATOMIC_ACQUIRE); }

DWORD DownScaledMs(DWORD ms) {
  if (ms == 0) return 0;
  unsigned long long scaled = static_cast<unsigned long long>(ms) * GetDownTimeScale() / 100;
  return scaled ? static_cast<DWORD>(scaled) : 1;
}

void SetDownReceiveBufferBytes(int bytes) {
  __atomic_store_n(&g_nReceiveBufferBytes, bytes, __ATOMIC_RELEASE);
}

int GetDownReceiveBufferBytes() { return __atomic_load_n(&g_nReceiveBufferBytes, __ATOMIC_ACQUIRE); }

int DownProcessorCount() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors > 0 ? static_cast<int>(info.dwNumberOfProcessors) : 1;
}
