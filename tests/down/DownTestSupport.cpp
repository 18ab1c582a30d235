// Support of the download engine's tests: launcher environment, log capture, recorded requests.
#include "DownTestSupport.h"

#include <cstdlib>
#include <mutex>
#include <sstream>

#include "down/DownGlobals.h"
#include "down/DownLog.h"
#include "test_paths.h"

namespace downtest {

// An unset variable gives "", the same as one set to empty.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// Returns the index-th entry, counted from 0, of a comma-separated list: "8080,8081" with index 1
// gives 8081. A missing entry gives 0, as does one that atoi cannot read.
int EnvPort(const char* name, int index) {
  std::istringstream in(Env(name));
  std::string item;
  for (int i = 0; i <= index; ++i) {
    if (!std::getline(in, item, ',')) return 0;
  }
  return atoi(item.c_str());
}

// Binding to port 0 lets the system pick a free loopback port. The socket never listens and is
// closed before returning, so a connection to that port normally finds no listener and is refused.
int RefusingPort() {
  SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr = {};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = inet_addr("127.0.0.1");
  bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  int len = sizeof addr;
  getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
  closesocket(s);
  return ntohs(addr.sin_port);
}

std::string LocalUrl(int port, const std::string& path) {
  return "http://127.0.0.1:" + std::to_string(port) + "/" + path;
}

std::wstring WwwPath(const std::string& name) { return rvtest::WinPath(Env("RV_WWW_DIR") + "/" + name); }

void PutWwwFile(const std::string& name, const std::string& bytes) {
  rvtest::WriteFileBytes(WwwPath(name), bytes);
}

// A linear congruential sequence, with bits 16 to 23 of each step making each byte. The same n and
// seed always give the same bytes.
std::string PatternBytes(size_t n, unsigned seed) {
  std::string bytes(n, '\0');
  unsigned x = seed * 2654435761u + 1;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    bytes[i] = static_cast<char>(x >> 16);
  }
  return bytes;
}

// Each index line has the form "<id>\t<field>\t<path>". Every line whose third field equals path
// yields the content of "<id>.req", in index order. Lines with fewer than two tabs are skipped,
// and a missing index gives no requests.
std::vector<std::string> RecordedRequests(const std::string& path) {
  std::string folder = Env("RV_FAULT_RECORD");
  std::istringstream index(rvtest::ReadFileBytes(rvtest::WinPath(folder + "/index")));
  std::vector<std::string> requests;
  std::string line;
  while (std::getline(index, line)) {
    size_t tab1 = line.find('\t');
    size_t tab2 = line.find('\t', tab1 + 1);
    if (tab2 == std::string::npos || line.substr(tab2 + 1) != path) continue;
    requests.push_back(rvtest::ReadFileBytes(rvtest::WinPath(folder + "/" + line.substr(0, tab1) + ".req")));
  }
  return requests;
}

namespace {
std::mutex g_logMutex;
std::vector<std::string> g_logLines;

void Observe(const char* line) {
  // "MM-DD hh:mm:ss" and two tabs before every message.
  std::string text = line;
  std::lock_guard<std::mutex> lock(g_logMutex);
  // Lines shorter than the prefix are kept whole.
  g_logLines.push_back(text.size() >= 16 ? text.substr(16) : text);
}
}  // namespace

// The list is cleared before the observer is installed, so each capture starts empty. The lines
// are shared, so two captures alive at once see the same list.
LogCapture::LogCapture() {
  Clear();
  SetDownLogObserver(Observe);
}

LogCapture::~LogCapture() { SetDownLogObserver(nullptr); }

std::vector<std::string> LogCapture::Messages() const {
  std::lock_guard<std::mutex> lock(g_logMutex);
  return g_logLines;
}

// Counts exact matches only; Contains below matches any part of a message.
int LogCapture::Count(const std::string& message) const {
  int n = 0;
  for (const std::string& m : Messages()) n += m == message;
  return n;
}

bool LogCapture::Contains(const std::string& fragment) const {
  for (const std::string& m : Messages()) {
    if (m.find(fragment) != std::string::npos) return true;
  }
  return false;
}

void LogCapture::Clear() {
  std::lock_guard<std::mutex> lock(g_logMutex);
  g_logLines.clear();
}

TimeScale::TimeScale(int percent) { SetDownTimeScale(percent); }
// Sets the scale back to 100 percent when the object goes.
TimeScale::~TimeScale() { SetDownTimeScale(100); }

}  // namespace downtest
