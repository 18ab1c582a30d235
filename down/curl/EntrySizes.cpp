// Probing the remote sizes of a list's entries on a few threads that take the entries in turn.
#include "down/curl/EntrySizes.h"

#include <process.h>

#include <algorithm>
#include <atomic>

#include "down/RemoteSize.h"

namespace {

// Each probe is a TLS handshake and a HEAD: mostly waiting and CPU in the handshake, so a few
// at once use the cores without a thread per file.
const size_t kMaxProbesAtOnce = 16;
const unsigned kProbeStackBytes = 256 * 1024;

struct ProbeWork {
  std::vector<DownFileEntry>* entries;
  int* stop;
  std::atomic<size_t> next{0};
};

unsigned __stdcall ProbeThread(void* argument) {
  ProbeWork* work = static_cast<ProbeWork*>(argument);
  for (size_t i; (i = work->next.fetch_add(1)) < work->entries->size();) {
    DownFileEntry& entry = (*work->entries)[i];
    entry.llSize = GetRemoteSize(entry.vecUrls.front().c_str(), work->stop);
  }
  return 0;
}

}  // namespace

void MeasureEntrySizes(std::vector<DownFileEntry>& entries, int* stop) {
  ProbeWork work;
  work.entries = &entries;
  work.stop = stop;
  std::vector<HANDLE> threads;
  size_t helpers = std::min(entries.size(), kMaxProbesAtOnce) - (entries.empty() ? 0 : 1);
  for (size_t i = 0; i < helpers; ++i) {
    HANDLE h = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, kProbeStackBytes, ProbeThread,
                                                       &work, STACK_SIZE_PARAM_IS_A_RESERVATION,
                                                       nullptr));
    if (h) threads.push_back(h);
  }
  ProbeThread(&work);  // the calling thread probes too, so a list of one starts no thread
  // Fewer than MAXIMUM_WAIT_OBJECTS by construction.
  if (!threads.empty()) {
    WaitForMultipleObjects(static_cast<DWORD>(threads.size()), threads.data(), TRUE, INFINITE);
  }
  for (HANDLE h : threads) CloseHandle(h);
}
