// Support of the HTTPS download tests: server URLs, target folders and the calls under test.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace downtest {

// "https://127.0.0.1:<port>/<path>"
std::string HttpsUrl(int port, const std::string& path);
// The first nginx mirror (HTTPS with the test CA's certificate), its throttled sibling, the
// fault server with TLS.
int MirrorPort();
int ThrottledPort();
int FaultPort();

// Equal byte strings; on a difference the message gives sizes and the first differing offset
// instead of the bytes.
::testing::AssertionResult SameBytes(const std::string& expected, const std::string& actual);

// A fresh target folder per test, in the ANSI code page as the engine takes it.
class HttpsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  // NN_Down_nn into the test's folder.
  int Down(const std::string& list, HWND hWnd = nullptr, int id = 1);
  std::string Folder() const { return folder_; }
  // A file of the target folder: its bytes, whether it exists, and writing it.
  std::string Target(const std::string& name) const;
  bool TargetExists(const std::string& name) const;
  void PutTarget(const std::string& name, const std::string& bytes) const;
  // Puts a served file of the given size under the name (unique per test) and returns its bytes.
  std::string Serve(const std::string& name, size_t size);

 private:
  std::string folder_;
};

// NN_Down_nn into a folder on a thread of its own, so that a call that hangs fails the test
// instead of holding it.
class BackgroundDown {
 public:
  BackgroundDown(const std::string& list, const std::string& folder, int id, HWND hWnd = nullptr);
  ~BackgroundDown();  // a hung call has already failed the test; the launcher's time-out ends it
  // Whether the call returned within ms.
  bool EndsWithin(DWORD ms);
  int Result() const { return result_; }

 private:
  HANDLE done_;
  std::atomic<int> result_{12345};
  std::thread thread_;
};

}  // namespace downtest
