// A few threads that take the indices of a list in turn.
#include "down/curl/FewThreads.h"

#include <winsock2.h>
#include <windows.h>
#include <process.h>

#include <algorithm>
#include <atomic>
#include <vector>

namespace {

const size_t kMaxThreads = 16;  // with the caller; fewer than MAXIMUM_WAIT_OBJECTS
const unsigned kStackBytes = 256 * 1024;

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

}  // namespace

void ForEachOnFewThreads(size_t count, const std::function<void(size_t)>& work) {
  Shared shared;
  shared.count = count;
  shared.work = &work;
  std::vector<HANDLE> helpers;
  for (size_t i = 1; i < std::min(count, kMaxThreads); ++i) {
    HANDLE h = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, kStackBytes, Take, &shared,
                                                       STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
    if (h) helpers.push_back(h);
  }
  Take(&shared);  // a list of one starts no thread; a helper that did not start leaves its share here
  if (!helpers.empty()) {
    WaitForMultipleObjects(static_cast<DWORD>(helpers.size()), helpers.data(), TRUE, INFINITE);
  }
  for (HANDLE h : helpers) CloseHandle(h);
}
