// Benchmark program of bench.https (run by bench_https.py): NN_Down_nn or a minimal libcurl loop
// of the same build, on one large file or on many files at once, from local nginx over HTTPS.
// Prints "BENCH <contender> <seconds> <bytes>", and for NN_Down_nn "MEMORY <private> <working>
// <transfers> <openssl> <curl>": the largest private (committed) memory of the process seen
// during the call, sampled every 20 ms from its own counters (Wine takes them from the process's
// anonymous resident and swapped memory), its peak working set (the resident high-water mark),
// the most transfers live at once, and for the list the most bytes that OpenSSL and libcurl
// held at once (their allocations counted, 0 for the other contenders); and "SETUPS <connections>
// <resumed>": the TLS connections of the call and those of them that resumed a session.
#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <psapi.h>

#include <curl/curl.h>

#include "AllocCount.h"
#include "DownTestSupport.h"
#include "down/DownApi.h"
#include "down/DownGlobals.h"
#include "down/curl/CurlDownThread.h"
#include "down/curl/LiveTransfers.h"
#include "down/curl/SetupGate.h"
#include "helpers/StringConv.h"
#include "test_paths.h"

using namespace downtest;

namespace {

std::string Url(const std::string& name) {
  return "https://127.0.0.1:" + std::to_string(EnvPort("RV_MIRROR_PORTS")) + "/" + name;
}

std::string OutDir(const std::string& contender) {
  return WStringToString(rvtest::FreshDir(contender));
}

size_t WriteToFile(char* data, size_t size, size_t count, void* file) {
  return fwrite(data, size, count, static_cast<FILE*>(file));
}

// The engine's TLS read-ahead: without it every record costs two socket receives under Wine,
// and the loop would be no floor of what libcurl does here.
CURLcode ReadAhead(CURL*, void* sslCtx, void*) {
  UseTlsReadAhead(sslCtx);
  return CURLE_OK;
}

// What any program of this build would write first: one easy handle, one file, the defaults,
// and the read-ahead.
bool MinimalLoop(const std::string& url, const std::string& path, const std::string& caFile) {
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) return false;
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
  curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, ReadAhead);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteToFile);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, file);
  CURLcode rc = curl_easy_perform(curl);
  curl_easy_cleanup(curl);
  fclose(file);
  return rc == CURLE_OK;
}

long long FolderBytes(const std::string& folder) {
  long long total = 0;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return 0;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      total += (static_cast<long long>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    }
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return total;
}

void Report(const char* name, const Stopwatch& watch, const std::string& folder) {
  printf("BENCH %s %.3f %lld\n", name, watch.Ms() / 1000.0, FolderBytes(folder));
  fflush(stdout);
}

// The process's private memory now, and its peak working set.
PROCESS_MEMORY_COUNTERS_EX Memory() {
  PROCESS_MEMORY_COUNTERS_EX memory = {};
  memory.cb = sizeof memory;
  GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory),
                       sizeof memory);
  return memory;
}

// Removes a contender's output so the next one starts on an equally empty disk.
void Clear(const std::string& folder) { rvtest::FreshDir(folder); }

}  // namespace

// One contender per run, named by the argument: nn_one, loop_one, nn_many, loop_many or
// nn_list (RV_BENCH_LIST files named l<i>.bin); RV_BENCH_BUFFER sets the engine's receive buffer.
int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string contender = argv[1];
  // The list's memory, by library: their allocations counted from their first one. Only there,
  // so that the timed contenders run without the counting. Static: the libraries' clean-up at
  // exit still frees through them.
  static AllocCount openssl, curl;
  bool counted = contender == "nn_list";
  if (counted) {
    if (!CountOpenSslAllocations(&openssl) || !CountCurlAllocations(&curl)) return 3;
  } else if (contender.compare(0, 5, "loop_") == 0) {
    // The engine starts libcurl itself, on its own heaps; the loop takes the defaults.
    curl_global_init(CURL_GLOBAL_ALL);
  }
  std::string caFile = WStringToString(rvtest::WinPath(Env("RV_BENCH_CA")));
  int files = atoi(Env("RV_BENCH_FILES").c_str());
  int buffer = atoi(Env("RV_BENCH_BUFFER").c_str());
  if (buffer > 0) SetDownReceiveBufferBytes(buffer);
  std::vector<std::string> names;
  if (contender.find("_one") != std::string::npos) {
    names.push_back("big.bin");
  } else if (contender == "nn_list") {
    int listed = atoi(Env("RV_BENCH_LIST").c_str());
    for (int i = 0; i < listed; ++i) names.push_back("l" + std::to_string(i) + ".bin");
  } else {
    for (int i = 0; i < files; ++i) names.push_back("m" + std::to_string(i) + ".bin");
  }

  std::string out = OutDir(contender);
  bool ok = true;
  Stopwatch watch;
  if (contender.compare(0, 3, "nn_") == 0) {
    std::string list;
    for (const std::string& name : names) list += Url(name) + "\r\n";
    std::atomic<bool> running{true};
    SIZE_T peakPrivate = 0;
    std::thread sampler([&] {
      for (; running; Sleep(20)) {
        SIZE_T now = Memory().PagefileUsage;  // Wine fills this one, not PrivateUsage
        if (now > peakPrivate) peakPrivate = now;
      }
    });
    ResetSetupCounts();
    ok = NN_Down_nn(list.c_str(), out.c_str(), nullptr, 1, 500) == 1;
    running = false;
    sampler.join();
    printf("MEMORY %llu %llu %d %lld %lld\n", static_cast<unsigned long long>(peakPrivate),
           static_cast<unsigned long long>(Memory().PeakWorkingSetSize), PeakLiveTransfers(),
           openssl.peakBytes.load(), curl.peakBytes.load());
    printf("SETUPS %d %d\n", GatedConnections(), ResumedConnections());
  } else {
    // As a program without the engine would: one thread and one easy handle per file.
    std::vector<std::thread> threads;
    std::vector<char> oks(names.size(), 0);
    for (size_t i = 0; i < names.size(); ++i) {
      threads.emplace_back(
          [&, i] { oks[i] = MinimalLoop(Url(names[i]), out + "\\" + names[i], caFile); });
    }
    for (std::thread& thread : threads) thread.join();
    for (char one : oks) ok = ok && one;
  }
  Report(contender.c_str(), watch, out);
  Clear(contender);
  return ok ? 0 : 1;
}
