// Progress window, digests, mirror lists, nginx's access log and resume logs for the tests of
// the segmented download.
#include "N1TestSupport.h"

#include <bcrypt.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "DownTestSupport.h"
#include "down/CurlTask.h"
#include "down/DownSegment.h"
#include "down/ResumeLog.h"
#include "test_paths.h"

namespace downtest {

// Waits at most 10 s for Pump to create the window; hwnd_ is set before ready_ is signalled, so
// after a successful wait hwnd() is the window.
ProgressWindow::ProgressWindow(Sender sender) : sender_(sender) {
  ready_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  thread_ = CreateThread(nullptr, 0, Pump, this, 0, nullptr);
  WaitForSingleObject(ready_, 10000);
}

ProgressWindow::~ProgressWindow() {
  // WM_CLOSE makes Proc destroy the window, WM_DESTROY posts the quit message, and that ends
  // Pump's loop so the wait on thread_ returns.
  if (hwnd_) PostMessageW(hwnd_, WM_CLOSE, 0, 0);
  WaitForSingleObject(thread_, 10000);
  CloseHandle(thread_);
  CloseHandle(ready_);
}

std::vector<ProgressMessage> ProgressWindow::Messages() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Returns a copy under the lock, because the window's thread appends to messages_ at the same
  // time.
  return messages_;
}

void ProgressWindow::OnMessage(void (*callback)(const ProgressMessage&, void*), void* user) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Set under the same lock that Proc holds while calling the callback, so a change never lands in
  // the middle of a call.
  callback_ = callback;
  user_ = user;
}

DWORD WINAPI ProgressWindow::Pump(void* arg) {
  ProgressWindow* self = static_cast<ProgressWindow*>(arg);
  WNDCLASSW wc = {};
  wc.lpfnWndProc = Proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"RvProgressProbe";
  // The result is unchecked: when the class is already registered by an earlier window, the
  // creation below still finds it.
  RegisterClassW(&wc);
  // HWND_MESSAGE makes a message-only window that is never shown but receives messages sent to it.
  self->hwnd_ = CreateWindowW(L"RvProgressProbe", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              wc.hInstance, nullptr);
  // Until the pointer is stored, Proc reads null and hands every message to DefWindowProcW.
  SetWindowLongPtrW(self->hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  SetEvent(self->ready_);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  return 0;
}

LRESULT CALLBACK ProgressWindow::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  ProgressWindow* self = reinterpret_cast<ProgressWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (msg == WM_DOWN_PROGRESS && self) {
    ProgressMessage m{lParam, DownProgress(), TransferSample()};
    if (self->sender_ == kSegmented) {
      // The record behind wParam is copied by value, so the recorded message no longer depends on
      // the sender's memory.
      m.progress = *reinterpret_cast<const DownProgress*>(wParam);
    } else {
      // For kTransfers wParam is read as a CurlTask; its temp path is copied into a std::string.
      const CurlTask* task = reinterpret_cast<const CurlTask*>(wParam);
      m.transfer = {task->nType, task->pszTempPath, task->llCurrent, task->dSpeed,
                    task->dwLastSpeedTick};
    }
    std::lock_guard<std::mutex> lock(self->mutex_);
    // The callback runs under mutex_, which is not recursive, so a callback must not call Messages
    // or OnMessage.
    if (self->callback_) self->callback_(m, self->user_);
    self->messages_.push_back(m);
    return 0;
  }
  if (msg == WM_CLOSE) {
    DestroyWindow(hwnd);
    return 0;
  }
  if (msg == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

std::string Sha256OfFile(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "";
  BCRYPT_ALG_HANDLE alg = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  BCryptOpenAlgorithmProvider(&alg, BCRYPT_SHA256_ALGORITHM, nullptr, 0);
  BCryptCreateHash(alg, &hash, nullptr, 0, nullptr, 0, 0);
  // The file is read in 1 MiB pieces.
  std::vector<unsigned char> buffer(1 << 20);
  DWORD got = 0;
  // The loop ends at end of file, where ReadFile succeeds with 0 bytes, or on a read error.
  while (ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) && got) {
    BCryptHashData(hash, buffer.data(), got, 0);
  }
  CloseHandle(file);
  unsigned char digest[32];
  BCryptFinishHash(hash, digest, sizeof digest, 0);
  BCryptDestroyHash(hash);
  BCryptCloseAlgorithmProvider(alg, 0);
  char hex[65];
  // Each snprintf writes two hex digits plus a NUL; the last NUL lands at hex[64] and ends the
  // 64-character string.
  for (int i = 0; i < 32; ++i) snprintf(hex + 2 * i, 3, "%02x", digest[i]);
  return hex;
}

std::string WwwSha256(const std::string& name) { return Sha256OfFile(WwwPath(name)); }

std::string MirrorList(const std::vector<std::string>& urls, bool lastWithoutCrlf) {
  std::string list;
  for (size_t i = 0; i < urls.size(); ++i) {
    list += urls[i];
    // {"a","b"} gives "a\r\nb\r\n", or "a\r\nb" with lastWithoutCrlf; an empty list gives "".
    if (!(lastWithoutCrlf && i + 1 == urls.size())) list += "\r\n";
  }
  return list;
}

std::vector<int> MirrorPorts() {
  std::vector<int> ports;
  // Stops at the first index whose port is 0, so a missing or unparsable entry ends the list
  // there.
  for (int i = 0; EnvPort("RV_MIRROR_PORTS", i); ++i) ports.push_back(EnvPort("RV_MIRROR_PORTS", i));
  return ports;
}

long long MirrorRequest::first() const {
  // atoll stops at the dash: "bytes=100-199" gives 100, while "-" gives -1.
  return range.compare(0, 6, "bytes=") == 0 ? atoll(range.c_str() + 6) : -1;
}

long long MirrorRequest::last() const {
  size_t dash = range.find('-');
  // "bytes=100-199" gives 199; "bytes=100-" gives 0, and so does "-", whose dash is found at
  // offset 0.
  return dash == std::string::npos ? -1 : atoll(range.c_str() + dash + 1);
}

std::vector<MirrorRequest> MirrorRequests() {
  std::istringstream log(rvtest::ReadFileBytes(rvtest::WinPath(Env("RV_NGINX_ACCESS_LOG"))));
  std::vector<MirrorRequest> requests;
  std::string line;
  // status bytes "range" "request" port
  while (std::getline(log, line)) {
    // Value-initialised, so any field the line does not fill stays zero.
    MirrorRequest r{};
    size_t q1 = line.find('"');
    size_t q2 = line.find('"', q1 + 1);
    size_t q3 = line.find('"', q2 + 1);
    size_t q4 = line.find('"', q3 + 1);
    // The line is dropped when no fourth quote is found.
    if (q4 == std::string::npos) continue;
    // The text before the first quote holds status and bytes sent: 206 1048576 "bytes=0-1048575"
    // "GET /a.bin HTTP/1.1" 8443 gives 206, 1048576, the range, the request and port 8443.
    std::istringstream head(line.substr(0, q1));
    head >> r.status >> r.bytesSent;
    r.range = line.substr(q1 + 1, q2 - q1 - 1);
    r.request = line.substr(q3 + 1, q4 - q3 - 1);
    // atoi skips the space after the closing quote.
    r.port = atoi(line.c_str() + q4 + 1);
    requests.push_back(r);
  }
  return requests;
}

std::vector<MirrorRequest> MirrorRequestsFor(const std::string& name) {
  std::vector<MirrorRequest> named;
  for (const MirrorRequest& r : MirrorRequests()) {
    // The spaces on both sides keep "a.bin" from matching "/a.bin.part" or "/x/a.bin".
    if (r.request.find(" /" + name + " ") != std::string::npos) named.push_back(r);
  }
  return named;
}

std::vector<LoggedRange> ReadResumeLog(const std::wstring& logPath) {
  std::string bytes = rvtest::ReadFileBytes(logPath);
  std::vector<LoggedRange> ranges;
  // A file shorter than 8 bytes, or one that could not be read, yields no ranges.
  if (bytes.size() < 8) return ranges;
  unsigned count = 0;
  // The record count sits at offset 4 in the machine's byte order; the first 4 bytes are not
  // examined here.
  memcpy(&count, bytes.data() + 4, 4);
  size_t at = 8;
  // Ends after count records or at the end of the bytes, whichever comes first.
  for (unsigned i = 0; i < count && at < bytes.size(); ++i) {
    DownSegment* r = nullptr;
    // Gets only the bytes that remain and returns how many it consumed; 0 ends the reading.
    int n = ReadSegmentRecord(bytes.data() + at, static_cast<int>(bytes.size() - at), &r);
    if (n == 0) break;
    ranges.push_back({r->nActive, r->nProtocol, r->llStart, r->llLength, r->llDone, r->szHost,
                      r->szUrlPath, r->nPort});
    // The record is deleted here once its fields are copied.
    delete r;
    at += n;
  }
  return ranges;
}

}  // namespace downtest
