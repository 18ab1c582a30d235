// Support of the HTTPS download tests.
#include "HttpsTestSupport.h"


#include "DownTestSupport.h"
#include "down/DownApi.h"
#include "helpers/StringConv.h"
#include "test_paths.h"

namespace downtest {

std::string HttpsUrl(int port, const std::string& path) {
  return "https://127.0.0.1:" + std::to_string(port) + "/" + path;
}

// MirrorPort takes entry 0 of the RV_MIRROR_PORTS list, while the other two read the first entry
// of their own variables; a missing variable gives 0 through EnvPort.
int MirrorPort() { return EnvPort("RV_MIRROR_PORTS", 0); }
int ThrottledPort() { return EnvPort("RV_MIRROR_THROTTLED_PORT"); }
int FaultPort() { return EnvPort("RV_FAULT_PORT"); }

::testing::AssertionResult SameBytes(const std::string& expected, const std::string& actual) {
  if (expected == actual) return ::testing::AssertionSuccess();
  // Walks the common prefix; when one string is a prefix of the other, at stops at the shorter
  // size, e.g. "abc" against "abcd" reports a first difference at 3.
  size_t at = 0;
  while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
  return ::testing::AssertionFailure() << "expected " << expected.size() << " bytes, got "
                                       << actual.size() << ", first difference at " << at;
}

void HttpsTest::SetUp() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  // Test names with a slash would otherwise make nested folders; each slash becomes an underscore
  // so every test gets one flat folder.
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  // Kept as a narrow string because NN_Down_nn and the file helpers below take char paths.
  folder_ = WStringToString(rvtest::FreshDir(name));
}

int HttpsTest::Down(const std::string& list, HWND hWnd, int id) {
  return NN_Down_nn(list.c_str(), folder_.c_str(), hWnd, id, 500);
}

std::string HttpsTest::Target(const std::string& name) const {
  return rvtest::ReadFileBytes(StringToWString(folder_ + "\\" + name));
}

bool HttpsTest::TargetExists(const std::string& name) const {
  return GetFileAttributesA((folder_ + "\\" + name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

void HttpsTest::PutTarget(const std::string& name, const std::string& bytes) const {
  rvtest::WriteFileBytes(StringToWString(folder_ + "\\" + name), bytes);
}

std::string HttpsTest::Serve(const std::string& name, size_t size) {
  // The seed comes from the name's hash, so different names get different bytes and the same name
  // gives the same bytes again within the run.
  std::string bytes = PatternBytes(size, static_cast<unsigned>(std::hash<std::string>()(name)));
  PutWwwFile(name, bytes);
  return bytes;
}

BackgroundDown::BackgroundDown(const std::string& list, const std::string& folder, int id,
                               HWND hWnd)
    : done_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  // done_ and result_ are declared before thread_, so both exist before the thread starts; list
  // and folder are captured by copy, so the caller's strings may go away.
  thread_ = std::thread([this, list, folder, id, hWnd] {
    result_ = NN_Down_nn(list.c_str(), folder.c_str(), hWnd, id, 500);
    // result_ is stored before the event is set, so Result() after a true EndsWithin holds the
    // call's value; before that it reads 12345.
    SetEvent(done_);
  });
}

BackgroundDown::~BackgroundDown() {
  // Blocks until the call returns, even when EndsWithin gave up waiting.
  thread_.join();
  CloseHandle(done_);
}

// True only when the event was set within ms; a time-out or a failed wait gives false.
bool BackgroundDown::EndsWithin(DWORD ms) { return WaitForSingleObject(done_, ms) == WAIT_OBJECT_0; }

}  // namespace downtest
