// Support of the download tests (segmented and HTTPS): a progress window pumped by its own
// thread, file digests, mirror lists, nginx's access log and resume logs read back.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

#include "down/DownProgress.h"

namespace downtest {

// What a receiver reads from a CurlTask (NN_Down_nn's samples).
struct TransferSample {
  int nType;
  std::string tempPath;
  long long llCurrent;
  double dSpeed;
  DWORD dwLastSpeedTick;  // the start of the speed period the sample belongs to
};

// One WM_DOWN_PROGRESS as received: its lParam and a copy of the record behind wParam, which
// is a DownProgress from NN_Down_n1 (progress) or a CurlTask from NN_Down_nn (transfer); the
// window is told which it receives.
struct ProgressMessage {
  LPARAM lParam;
  DownProgress progress;
  TransferSample transfer;
};

// A window on a thread of its own that records every WM_DOWN_PROGRESS sent to it.
class ProgressWindow {
 public:
  enum Sender { kSegmented, kTransfers };
  explicit ProgressWindow(Sender sender = kSegmented);
  ~ProgressWindow();
  HWND hwnd() const { return hwnd_; }
  std::vector<ProgressMessage> Messages();
  // Called on the window's thread with every message, before it is recorded.
  void OnMessage(void (*callback)(const ProgressMessage&, void*), void* user);

 private:
  static DWORD WINAPI Pump(void* self);
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  Sender sender_;
  HANDLE thread_ = nullptr;
  HANDLE ready_ = nullptr;
  HWND hwnd_ = nullptr;
  std::mutex mutex_;
  std::vector<ProgressMessage> messages_;
  void (*callback_)(const ProgressMessage&, void*) = nullptr;
  void* user_ = nullptr;
};

// Lower-case hex SHA-256 of a file ("" when it cannot be read).
std::string Sha256OfFile(const std::wstring& path);
// The servers' copy of a file under www/.
std::string WwwSha256(const std::string& name);

// "http://127.0.0.1:<port>/<path>" CRLF for every port, in order (the last without CRLF when
// lastWithoutCrlf is set).
std::string MirrorList(const std::vector<std::string>& urls, bool lastWithoutCrlf = false);
// The nginx mirror ports (the throttled one last when there is one).
std::vector<int> MirrorPorts();

// One request of nginx's access log.
struct MirrorRequest {
  int status;
  long long bytesSent;
  std::string range;  // the Range header's value, "-" without one
  std::string request;
  int port;
  long long first() const;  // the first byte of a "bytes=a-b" range, -1 without one
  long long last() const;
};
std::vector<MirrorRequest> MirrorRequests();
// The requests of nginx's log that name exactly this file (at the root of www/).
std::vector<MirrorRequest> MirrorRequestsFor(const std::string& name);

// Byte ranges of a resume log as a test reads them back (the log must not be open).
struct LoggedRange {
  int active;
  int protocol;
  long long start;
  long long length;
  long long done;
  std::string host;
  std::string path;
  int port;
};
std::vector<LoggedRange> ReadResumeLog(const std::wstring& logPath);

}  // namespace downtest
