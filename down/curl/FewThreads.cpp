// Threads that take the indices of a list in turn.
#include "down/curl/FewThreads.h"

#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "down/curl/TlsThread.h"

namespace {

const size_t kFewThreads = 16;

struct Shared {
  size_t count;
  const std::function<void(size_t)>* work;
  std::atomic<size_t> next{0};
};

unsigned __stdcall Take(void* argument) {
  Shared* shared = static_cast<Shared*>(argument);
  for (size_t i; (i = shared->next.fetch_add(1)) < shared->count;) (*shared->work)(i);
  return 0;
}

// Waits for every handle; the system's wait takes at most MAXIMUM_WAIT_OBJECTS at a time.
void WaitForAll(const std::vector<HANDLE>& handles) {
  for (size_t i = 0; i < handles.size(); i += MAXIMUM_WAIT_OBJECTS) {
    DWORD n = static_cast<DWORD>(std::min<size_t>(MAXIMUM_WAIT_OBJECTS, handles.size() - i));
    WaitForMultipleObjects(n, handles.data() + i, TRUE, INFINITE);
  }
}

}  // namespace

void ForEachOnThreads(size_t count, size_t threads, const std::function<void(size_t)>& work) {
  Shared shared;
  shared.count = count;
  shared.work = &work;
  std::vector<HANDLE> helpers;
  for (size_t i = 1; i < std::min(count, threads); ++i) {
    HANDLE h = StartTlsThread(Take, &shared);
    if (h) helpers.push_back(h);
  }
  Take(&shared);  // a list of one starts no thread; a helper that did not start leaves its share here
  WaitForAll(helpers);
  for (HANDLE h : helpers) CloseHandle(h);
}

void ForEachOnFewThreads(size_t count, const std::function<void(size_t)>& work) {
  ForEachOnThreads(count, kFewThreads, work);
}
