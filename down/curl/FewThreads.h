// Work over the entries of a list on a few threads at once.
#pragma once
#include <cstddef>
#include <functional>

// Calls work(i) once for every i below count, on the calling thread and up to 15 more that take
// the indices in turn; returns when every call has returned. For steps that mostly wait (TLS
// handshakes, file and thread creation, each a round trip to the system): one after another,
// a list of a hundred files spent seconds in them before its transfers ran.
void ForEachOnFewThreads(size_t count, const std::function<void(size_t)>& work);
