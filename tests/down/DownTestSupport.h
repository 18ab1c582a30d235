// Shared support of the download engine's tests: server ports, the engine log, recorded requests.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <string>
#include <vector>

namespace downtest {

// A variable of the test launcher's environment ("" when unset).
std::string Env(const char* name);
// The n-th port of a comma-separated list in the environment (0 when missing).
int EnvPort(const char* name, int index = 0);
// A port on 127.0.0.1 where nothing listens: connections to it are refused.
int RefusingPort();
// "http://127.0.0.1:<port>/<path>"
std::string LocalUrl(int port, const std::string& path);
// A file under the servers' www folder, as a Windows path.
std::wstring WwwPath(const std::string& name);
// Writes a file into the servers' www folder.
void PutWwwFile(const std::string& name, const std::string& bytes);
// Deterministic test bytes.
std::string PatternBytes(size_t n, unsigned seed = 1);

// The raw bytes of every request the fault server received for exactly this path, in order.
std::vector<std::string> RecordedRequests(const std::string& path);

// Collects the engine's log lines (their messages, without the time stamp) while it lives.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  std::vector<std::string> Messages() const;
  int Count(const std::string& message) const;
  bool Contains(const std::string& fragment) const;
  void Clear();
};

// Milliseconds measured around a call (the performance counter: the tick count is too coarse
// for the 100 ms waits of the stop calls).
class Stopwatch {
 public:
  Stopwatch() { QueryPerformanceCounter(&start_); }
  ULONGLONG Ms() const {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return static_cast<ULONGLONG>((now.QuadPart - start_.QuadPart) * 1000 / frequency.QuadPart);
  }
 private:
  LARGE_INTEGER start_;
};

// Sets the engine's time scale for the life of the object and puts 100 back afterwards.
class TimeScale {
 public:
  explicit TimeScale(int percent);
  ~TimeScale();
};

}  // namespace downtest
