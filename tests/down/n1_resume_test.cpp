// A segmented download whose process is ended mid-way, run again: it resumes from its log,
// asks the mirrors for exactly what the log says is missing and ends byte-identical.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "DownTestSupport.h"
#include "N1TestSupport.h"
#include "down/DownApi.h"
#include "down/DownSegment.h"
#include "down/ResumeLog.h"
#include "helpers/FileHelpers.h"
#include "helpers/StringConv.h"
#include "test_paths.h"

using namespace downtest;

namespace {

std::wstring ChildProgram() {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring path = self;
  return path.substr(0, path.find_last_of(L'\\') + 1) + L"n1_child.exe";
}

// Runs n1_child on the list and ends its process once it reports `share` of the file done.
// The bytes done at the last report it printed, or -1 when it did not get that far.
long long RunChildUntil(const std::wstring& listFile, const std::wstring& folder, double share) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return -1;
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW si = {sizeof si};
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = writeEnd;
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  std::wstring command = L"\"" + ChildProgram() + L"\" \"" + listFile + L"\" \"" + folder + L"\"";
  PROCESS_INFORMATION pi = {};
  BOOL started = CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                &si, &pi);
  CloseHandle(writeEnd);
  if (!started) {
    CloseHandle(readEnd);
    return -1;
  }
  std::string pending;
  long long done = -1;
  char chunk[512];
  DWORD got = 0;
  bool killed = false;
  while (!killed && ReadFile(readEnd, chunk, sizeof chunk, &got, nullptr) && got) {
    pending.append(chunk, got);
    for (size_t end; !killed && (end = pending.find('\n')) != std::string::npos;) {
      long long d = 0, total = 0;
      if (sscanf(pending.c_str(), "progress %lld %lld", &d, &total) == 2 && total > 0) {
        done = d;
        if (d >= share * total) {
          TerminateProcess(pi.hProcess, 9);  // mid-way, as a crash or a kill would
          killed = true;
        }
      }
      pending.erase(0, end + 1);
    }
  }
  WaitForSingleObject(pi.hProcess, 30000);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  CloseHandle(readEnd);
  return killed ? done : -1;
}

// The bytes of the file that range requests asked the mirrors for since nginx's log held
// `before` requests, each byte once (a range taken over is asked for again from where it got to).
long long BytesAskedSince(size_t before, const std::string& name) {
  std::vector<MirrorRequest> requests = MirrorRequests();
  std::vector<std::pair<long long, long long>> asked;
  for (size_t i = before; i < requests.size(); ++i) {
    if (requests[i].request.find(name) != std::string::npos && requests[i].first() >= 0) {
      asked.emplace_back(requests[i].first(), requests[i].last() + 1);
    }
  }
  std::sort(asked.begin(), asked.end());
  long long total = 0, covered = 0;  // bytes below `covered` are counted
  for (const auto& range : asked) {
    long long from = std::max(range.first, covered);
    if (range.second > from) total += range.second - from;
    covered = std::max(covered, range.second);
  }
  return total;
}

}  // namespace

TEST(Resume, KilledProcessResumesFromTheLogAndFetchesOnlyWhatIsMissing) {
  const long long size = 48LL << 20;
  const std::string name = "resume.bin";
  PutWwwFile(name, PatternBytes(static_cast<size_t>(size), 11));
  std::vector<int> ports = MirrorPorts();
  // Through nginx's /slow/ (4 MB/s a connection), so that the child is surely caught mid-way.
  const std::string path = "slow/" + name;
  std::vector<std::string> urls = {LocalUrl(ports[0], path), LocalUrl(ports[1], path),
                                   LocalUrl(ports[2], path)};
  std::wstring dir = rvtest::FreshDir("resume");
  std::wstring listFile = dir + L"\\list.txt";
  std::wstring folder = dir + L"\\out";
  ASSERT_TRUE(rvtest::WriteFileBytes(listFile, MirrorList(urls)));

  ASSERT_GT(RunChildUntil(listFile, folder, 0.4), 0) << "the child did not get under way";
  std::wstring output = folder + L"\\" + StringToWString(name);
  std::vector<LoggedRange> ranges = ReadResumeLog(output + L".dat");
  ASSERT_EQ(3u, ranges.size());
  long long logged = 0;
  for (size_t i = 0; i < ranges.size(); ++i) {
    EXPECT_EQ(static_cast<long long>(i) * (size / 3), ranges[i].start);
    logged += ranges[i].done;
  }
  EXPECT_GT(logged, size / 4);
  EXPECT_LT(logged, size);
  // nginx logs the ended process's requests once it sees their connections closed: let it.
  size_t before = MirrorRequests().size();
  for (int quiet = 0, i = 0; quiet < 5 && i < 100; ++i) {
    Sleep(200);
    size_t now = MirrorRequests().size();
    quiet = now == before ? quiet + 1 : 0;
    before = now;
  }

  LogCapture log;
  ProgressWindow window;
  ASSERT_EQ(1, NN_Down_n1(MirrorList(urls).c_str(), WStringToString(folder).c_str(), window.hwnd(),
                          2, 100));
  EXPECT_EQ(WwwSha256(name), Sha256OfFile(output));
  EXPECT_FALSE(FileExists((output + L".dat").c_str()));
  EXPECT_EQ(1, log.Count("loadlog"));
  EXPECT_EQ(0, log.Count("createlog"));

  // The second run asked for the missing bytes of each range and nothing else.
  long long asked = BytesAskedSince(before, name);
  EXPECT_EQ(size - logged, asked);
  // Its progress began with the bytes already there.
  std::vector<ProgressMessage> messages = window.Messages();
  ASSERT_FALSE(messages.empty());
  EXPECT_GE(messages.front().progress.llDone, logged);
}

// A log whose saved mirrors are all gone (a retired host, an expired redirect target) is served
// by the mirrors of the new call, from the bytes it already has.
TEST(Resume, LoggedMirrorsThatAreGoneGiveWayToTheMirrorsOfThisCall) {
  TimeScale fast(5);
  const long long size = 3000000;
  const std::string name = "gone.bin";
  std::string bytes = PatternBytes(static_cast<size_t>(size), 23);
  PutWwwFile(name, bytes);
  std::wstring folder = rvtest::FreshDir("gone");
  std::string output = WStringToString(folder) + "\\" + name;
  // Range 0 has 500,000 bytes, range 1 none; both name a host where nothing listens any more.
  ASSERT_TRUE(rvtest::WriteFileBytes(StringToWString(output), bytes.substr(0, 500000)));
  std::vector<DownSegment*> ranges;
  for (int i = 0; i < 2; ++i) {
    DownSegment* r = new DownSegment();
    r->nActive = -1;
    r->nProtocol = 1;
    r->llStart = i * (size / 2);
    r->llLength = size / 2;
    r->llDone = i == 0 ? 500000 : 0;
    strcpy(r->szHost, "127.0.0.1");
    r->nPort = RefusingPort();
    strcpy(r->szUrlPath, ("/signed/expired/" + name).c_str());
    r->nReadSize = 204800;
    ranges.push_back(r);
  }
  ASSERT_TRUE(createlog(output.c_str(), ranges));
  closelog(ranges);
  for (DownSegment* r : ranges) delete r;

  size_t before = MirrorRequests().size();
  std::vector<int> ports = MirrorPorts();
  std::vector<std::string> urls = {LocalUrl(ports[0], name), LocalUrl(ports[1], name)};
  LogCapture log;
  ASSERT_EQ(1, NN_Down_n1(MirrorList(urls).c_str(), WStringToString(folder).c_str(), nullptr, 3,
                          500));
  EXPECT_EQ(WwwSha256(name), Sha256OfFile(StringToWString(output)));
  EXPECT_EQ(1, log.Count("loadlog"));
  EXPECT_EQ(0, log.Count("createlog"));
  // The logged layout held: the mirrors were asked for the missing bytes only.
  long long asked = BytesAskedSince(before, name);
  EXPECT_EQ(size - 500000, asked);
}
