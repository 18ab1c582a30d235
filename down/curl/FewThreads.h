// Work over the entries of a list on a bounded number of threads at once.
#pragma once
#include <cstddef>
#include <functional>

// Calls work(i) once for every i below count, on the calling thread and up to threads - 1 more
// that take the indices in turn; returns when every call has returned. The helpers free
// OpenSSL's state of their thread when they end (StartTlsThread), since the work may be TLS
// requests.
void ForEachOnThreads(size_t count, size_t threads, const std::function<void(size_t)>& work);

// The same on 16 threads, for steps that mostly wait (the checks and creation of a list's files,
// each a round trip to the system; the size probes, each a round trip to the server): one after
// another, a list of a hundred files spent seconds in them before its transfers ran. (The
// computing part of the TLS set-ups has its own bound, the set-up gate: it competes for the
// heap.)
void ForEachOnFewThreads(size_t count, const std::function<void(size_t)>& work);
