// Range threads: an http range asks its mirror for exactly its missing bytes and writes them at
// their offsets, recording its progress in the resume log after every chunk.
#include "down/SegmentThread.h"

#include <string>
#include <vector>

#include "down/DownGlobals.h"
#include "down/DownLog.h"
#include "down/DownProgress.h"
#include "down/DownSegment.h"
#include "down/ResumeLog.h"
#include "down/net/Connection.h"
#include "down/net/Request.h"
#include "down/net/Response.h"
#include "down/net/Url.h"

namespace {

bool Stopped(const DownSegment* r) {
  return ReadStopFlag(r->pObjStop) != 0 || ReadStopFlag(r->pTakeover) != 0;
}

// Waits out the range's start delay, in short steps so that a stop or takeover ends it early.
void WaitStartDelay(const DownSegment* r) {
  if (r->nStartDelay == 0) return;
  ULONGLONG until = GetTickCount64() + DownScaledMs(static_cast<DWORD>(r->nStartDelay));
  while (!Stopped(r)) {
    ULONGLONG now = GetTickCount64();
    if (now >= until) return;
    Sleep(static_cast<DWORD>(until - now < 50 ? until - now : 50));
  }
}

int Connect(DownSegment* r, int attempts, SOCKET* sock) {
  return ConnWithTime(sock, 8, attempts, r->szHost, r->nPort, r->pObjStop, r->pTakeover);
}

// The resume log records a range's progress at most this often (and when its thread ends):
// a record per chunk took the process-wide log lock and two file calls hundreds of times a
// second per range. A crash loses at most this much progress, which the next call fetches again.
const ULONGLONG kLogPeriodMs = 500;

// Writes the bytes at the range's next offset and waits for the write; then counts them as
// done (in the range and in the download's shared count) and, once per log period (*logged is
// the tick of the last record), records that in the log. False when fewer bytes were written.
// A byte counts once, when it is on disk: bytes received again after a failed write never
// count twice.
bool WriteChunk(DownSegment* r, HANDLE written, const char* data, int n, ULONGLONG* logged) {
  long long offset = r->llStart + r->Done();
  OVERLAPPED ov = {};
  ov.Offset = static_cast<DWORD>(offset);
  ov.OffsetHigh = static_cast<DWORD>(offset >> 32);
  ov.hEvent = written;
  DWORD count = 0;
  if (!WriteFile(r->hFile, data, static_cast<DWORD>(n), nullptr, &ov) &&
      GetLastError() != ERROR_IO_PENDING) {
    return false;
  }
  if (!GetOverlappedResult(r->hFile, &ov, &count, TRUE) || count != static_cast<DWORD>(n)) {
    return false;
  }
  __atomic_store_n(&r->llDone, r->Done() + n, __ATOMIC_RELEASE);
  if (r->pfnOnBytes) r->pfnOnBytes(n, r->pProgress);
  ULONGLONG now = GetTickCount64();
  if (now - *logged >= kLogPeriodMs) {
    updatelog(r);  // a range without a log record is left alone there
    *logged = now;
  }
  return true;
}

// Whether a range request got exactly what it asked for: 206 with a Content-Range naming
// the requested first and last byte (and the file's size, when the server states it).
bool AnswersTheRange(const DownSegment* r, const char* head, int n) {
  if (ResponseStatus(head, n) != 206) return false;
  std::string range;
  if (!ResponseHeader(head, n, "Content-Range: ", 128, &range)) return false;
  long long first = r->llStart + r->Done();
  long long last = r->llStart + r->llLength - 1;
  std::string want = "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/";
  if (range.compare(0, want.size(), want) != 0) return false;
  std::string total = range.substr(want.size());
  return total == "*" || total == std::to_string(r->pProgress->llTotal);
}

// Sends the range request (following one redirect) until a 2xx head arrived whole in head.
// Returns the head's length and its end in *bodyStart, or -1 after closing the socket.
int RequestRange(DownSegment* r, SOCKET* sock, char* head, int* bodyStart) {
  int n = 0;
  for (int request = 0;; ++request) {
    long long done = r->Done();
    SendGetRequest(*sock, r->szHost, r->szUrlPath, r->llStart + done, r->llLength - done);
    n = recv(*sock, head, 512, 0);
    if (n <= 0 || !ResponseIsHttp(head, n)) break;
    int status = ResponseStatus(head, n);
    if (status == 301) {
      WriteLog("Jmp\n");
      std::string location;
      if (!ResponseHeader(head, n, "Location: ", 2048, &location) ||
          SplitHttpUrl(location.c_str(), r->szHost, &r->nPort, r->szUrlPath) == -1) {
        break;
      }
      closesocket(*sock);
      if (Connect(r, 15, sock) != 0) return -1;
      if (request == 0) continue;
      break;  // a second redirect is not followed
    }
    if (status < 200 || status > 299) break;

    *bodyStart = ResponseHeadEnd(head, n);
    if (*bodyStart < 0) {
      int more = recv(*sock, head + n, 1024, 0);
      if (more > 0) n += more;
      *bodyStart = ResponseHeadEnd(head, n);
    }
    if (*bodyStart < 0) {
      closesocket(*sock);
      WriteLog("http head fail1");
      return -1;
    }
    // Anything but our own bytes must never land at the range's offset.
    if (!AnswersTheRange(r, head, n)) break;
    return n;
  }
  closesocket(*sock);
  WriteLog("http ack fail");
  return -1;
}

// The common start of a range thread: its delay, then a connection unless the range is
// complete. False when the thread ends here with *result.
bool BeginRange(DownSegment* r, int attempts, SOCKET* sock, unsigned* result) {
  WaitStartDelay(r);
  if (r->Complete()) {
    r->nActive = 0;
    *result = 0;
    return false;
  }
  if (Connect(r, attempts, sock) != 0) {
    WriteLog("conn fail");
    *result = static_cast<unsigned>(-1);
    return false;
  }
  return true;
}

}  // namespace

unsigned __stdcall HttpSegmentThread(void* arg) {
  DownSegment* r = static_cast<DownSegment*>(arg);
  SOCKET sock = INVALID_SOCKET;
  unsigned result = 0;
  if (!BeginRange(r, 15, &sock, &result)) return result;
  char head[512 + 1024];
  int bodyStart = 0;
  int headLength = RequestRange(r, &sock, head, &bodyStart);
  if (headLength < 0) return static_cast<unsigned>(-1);

  HANDLE written = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  bool writing = written != nullptr;
  ULONGLONG logged = GetTickCount64();
  // Body bytes that came with the head: counted like any others, never past the range.
  long long early = headLength - bodyStart;
  if (early > r->llLength - r->Done()) early = r->llLength - r->Done();
  if (writing && early > 0) {
    WriteLog("head has data");
    if (!WriteChunk(r, written, head + bodyStart, static_cast<int>(early), &logged)) {
      WriteLog("http write fail");
      writing = false;
    }
  }

  std::vector<char> buffer(writing ? r->nReadSize : 0);
  long long loopStartDone = r->Done();
  ULONGLONG loopStart = GetTickCount64();
  while (writing && !Stopped(r) && r->Done() < r->llLength) {
    long long left = r->llLength - r->Done();
    int want = left < r->nReadSize ? static_cast<int>(left) : r->nReadSize;
    int got = RecvWithTime(sock, buffer.data(), want, 0, 8, r->pObjStop, r->pTakeover, nullptr,
                           nullptr, r);
    if (got <= 0) break;
    // This request's average rate, comparable with a finished range's average.
    ULONGLONG elapsed = GetTickCount64() - loopStart;
    r->SetSpeed(static_cast<double>(r->Done() + got - loopStartDone) /
                static_cast<double>(elapsed ? elapsed : 1));
    if (!WriteChunk(r, written, buffer.data(), got, &logged)) {
      WriteLog("http write fail");
      break;
    }
  }
  if (written) CloseHandle(written);
  if (r->Complete()) r->nActive = 0;
  updatelog(r);  // what the thread wrote since the last record
  closesocket(sock);
  return static_cast<unsigned>(r->nActive);
}

unsigned __stdcall FtpSegmentThread(void* arg) {
  DownSegment* r = static_cast<DownSegment*>(arg);
  SOCKET sock = INVALID_SOCKET;
  unsigned result = 0;
  if (!BeginRange(r, 3, &sock, &result)) return result;
  WriteLog("ftp cmd fail");
  closesocket(sock);
  return static_cast<unsigned>(r->nActive);
}
