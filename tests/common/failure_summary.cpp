// Linked into every test program: the failed checks are printed again, briefly, after the last
// test, so that the end of a long run's output (all a CI log may keep) says what failed and why.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

class FailureSummary : public testing::EmptyTestEventListener {
 public:
  void OnTestStart(const testing::TestInfo& info) override {
    test_ = std::string(info.test_suite_name()) + "." + info.name();
  }

  void OnTestPartResult(const testing::TestPartResult& result) override {
    if (!result.failed() || failures_.size() >= kMaxFailures) return;
    std::string message = result.message();
    if (message.size() > kMaxMessage) message = message.substr(0, kMaxMessage) + " [...]";
    char where[64];
    std::snprintf(where, sizeof where, ":%d: ", result.line_number());
    failures_.push_back(test_ + " at " + (result.file_name() ? result.file_name() : "?") + where + message);
  }

  void OnTestProgramEnd(const testing::UnitTest&) override {
    if (failures_.empty()) return;
    std::printf("\nFailed checks, again:\n");
    for (const std::string& f : failures_) std::printf("- %s\n", f.c_str());
    std::fflush(stdout);
  }

 private:
  static const size_t kMaxFailures = 20;
  static const size_t kMaxMessage = 600;
  std::string test_;
  std::vector<std::string> failures_;
};

// Registered before main parses the flags; the listener list outlives every test.
const struct InstallFailureSummary {
  InstallFailureSummary() { testing::UnitTest::GetInstance()->listeners().Append(new FailureSummary); }
} g_installFailureSummary;

}  // namespace
