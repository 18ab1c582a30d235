// Web pages open as the signed-in user: through the desktop shell whenever it answers; without
// it, by this process only when it is not elevated. The harness's browser stand-in records each
// page and, when the environment of the process that started the browser names one
// (RV_PAGE_OPENER), that name: ctest names this program so, while the desktop shell, started by
// the harness, names nobody.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "helpers/ShellOpen.h"
#include "test_paths.h"

namespace {

std::vector<std::string> g_lines;
void Record(const char* line) { g_lines.push_back(line); }

using rvtest::BrowserLog;

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(ShellOpen, OpensThroughTheDesktopShellOrWithoutItOnlyWhenNotElevated) {
  // Under Wine every process holds a full token: the token's own answer is "elevated".
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  TOKEN_ELEVATION elevation = {};
  DWORD size = 0;
  ASSERT_TRUE(GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size));
  CloseHandle(token);
  ASSERT_NE(0u, elevation.TokenIsElevated) << "this test expects an elevated token, as Wine gives";

  const std::string openedBy = rvtest::OpenedByThisProgram();
  ASSERT_FALSE(openedBy.empty()) << "run through ctest, which names the program in RV_PAGE_OPENER";
  using P = ShellOpenPretence;
  const std::string shell = "page opened by the desktop shell";
  const std::string nobody = "page not opened: the desktop shell did not answer and this process is elevated";
  struct Row {
    const char* what;
    bool pretend;
    ShellOpenPretence pretence;
    PageOpener opener;
    std::string line;
    const char* logged;  // what follows the URL in the stand-in's log; null: not opened
  } rows[] = {
      {"the shell answers, the process elevated", false, {}, PageOpener::kDesktopShell, shell, ""},
      {"the shell answers, the process not elevated", true, {false, P::kNotElevated}, PageOpener::kDesktopShell,
       shell, ""},
      {"no shell, not elevated", true, {true, P::kNotElevated}, PageOpener::kThisProcess,
       "page opened by this process, which is not elevated", openedBy.c_str()},
      {"no shell, elevated", true, {true, P::kElevated}, PageOpener::kNobody, nobody, nullptr},
      {"no shell, the token's answer", true, {true, P::kAsTheTokenSays}, PageOpener::kNobody, nobody, nullptr},
  };
  const size_t logBefore = BrowserLog().size();
  const std::string stamp = std::to_string(GetTickCount());
  auto urlOf = [&](size_t i) { return "http://127.0.0.1:9/shell-open-" + stamp + "-" + std::to_string(i) + "/end"; };
  std::vector<PageOpener> openers;
  std::vector<std::vector<std::string>> lines;
  g_shellOpenObserver = &Record;
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    g_shellOpenPretence = rows[i].pretend ? &rows[i].pretence : nullptr;
    g_lines.clear();
    std::string url = urlOf(i);
    openers.push_back(OpenUrlAsUser(std::wstring(url.begin(), url.end()).c_str()));
    lines.push_back(g_lines);
  }
  g_shellOpenPretence = nullptr;
  g_shellOpenObserver = nullptr;

  // Each page opened reaches the stand-in within a second or two, even beside a build; the wait
  // allows far more, as a start of Wine's browser stand-in can stall on a loaded machine. One
  // that should not have opened has had the same time, and then some.
  auto allArrived = [&] {
    std::string log = BrowserLog().substr(logBefore);
    for (size_t i = 0; i < openers.size(); ++i)
      if (rows[i].logged && log.find(urlOf(i)) == std::string::npos) return false;
    return true;
  };
  const DWORD waitFrom = GetTickCount();
  while (!allArrived() && GetTickCount() - waitFrom < 30000) Sleep(50);
  std::cout << "the pages opened reached the browser stand-in within " << GetTickCount() - waitFrom << " ms\n";
  Sleep(1000);
  const std::string log = BrowserLog().substr(logBefore);
  for (size_t i = 0; i < openers.size(); ++i) {
    SCOPED_TRACE(rows[i].what);
    EXPECT_EQ(static_cast<int>(rows[i].opener), static_cast<int>(openers[i]));
    EXPECT_EQ(std::vector<std::string>{rows[i].line}, lines[i]);
    if (rows[i].logged) {
      EXPECT_EQ(1u, Occurrences(log, urlOf(i) + rows[i].logged + "\n")) << log;
      EXPECT_EQ(1u, Occurrences(log, urlOf(i))) << log;
    } else {
      EXPECT_EQ(0u, Occurrences(log, urlOf(i))) << log;
    }
  }
}

// A program the shell cannot start (Wine's shell answers S_FALSE when its ShellExecuteW failed) is
// no start, nor is one without the shell. The program's start itself is Play's test (app_flow).
TEST(ShellOpen, AProgramTheShellCannotStartOrWithoutTheShellIsNotStarted) {
  const ShellOpenPretence noShell = {true, ShellOpenPretence::kNotElevated};
  const std::wstring missing = rvtest::BuildPath("tmp\\no-such-folder\\no-such-program.exe");
  g_shellOpenObserver = &Record;
  g_lines.clear();
  EXPECT_FALSE(StartProgramAsUser(missing.c_str(), rvtest::BuildPath("tmp").c_str()));
  EXPECT_EQ(std::vector<std::string>{"program: the desktop shell could not start it (0x00000001)"}, g_lines);
  g_lines.clear();
  g_shellOpenPretence = &noShell;
  EXPECT_FALSE(StartProgramAsUser(missing.c_str(), rvtest::BuildPath("tmp").c_str()));
  g_shellOpenPretence = nullptr;
  g_shellOpenObserver = nullptr;
  EXPECT_EQ(std::vector<std::string>{"program not started: the desktop shell did not answer"}, g_lines);
}

}  // namespace
