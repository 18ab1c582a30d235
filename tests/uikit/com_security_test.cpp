// The process's COM security, set first as the installer sets it at its start (a program of its
// own: the setting holds for the whole process); then what runs in the page views and what goes
// to another process still works: the agreement view reads its page through the process's own
// scheme, the portal view goes to its own site, and another site opens through the desktop
// shell's objects as the signed-in user (the harness's browser stand-in records it, with no
// opener).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser_events.h"
#include "framework/ComSecurity.h"
#include "framework/web/ResourceScheme.h"
#include "helpers/ShellOpen.h"
#include "test_paths.h"
#include "uikit/HtmlCtrl.h"
#include "uikit_test_support.h"

namespace {

class RecordingView : public CHtmlCtrl {
public:
  std::vector<std::wstring> before;
  void OnBeforeNavigate2(LPCWSTR url, DWORD, LPCWSTR, LPCWSTR, BOOL*) override { before.push_back(url); }
};

std::vector<std::string> g_lines;
void Record(const char* line) { g_lines.push_back(line); }

const SchemeFile kFiles[] = {{L"agreement.html", 6039, L"PNG", L"text/html"}};
const ResourceScheme kScheme = {L"rvassets", L"agreement", kFiles, 1};

TEST(ComSecurity, SetFirstThenBothViewsAndTheDesktopShellsObjectsStillWork) {
  ASSERT_FALSE(rvtest::OpenedByThisProgram().empty()) << "run through ctest, which names the program";
  ASSERT_TRUE(CUiThread::Attach());
  ASSERT_TRUE(AfxEnableControlContainer());
  ComSecurityResult set = SecureProcessCom();
  EXPECT_EQ(S_OK, set.security);
  // The strong policy where the system has it; Windows 7 knows the options but not this one.
  EXPECT_TRUE(set.unmarshaling == S_OK || set.unmarshaling == E_INVALIDARG || set.unmarshaling == REGDB_E_CLASSNOTREG)
      << std::hex << set.unmarshaling;

  CWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, L"owner", WS_POPUP | WS_VISIBLE, 0, 0, 400, 600, nullptr, nullptr));
  RecordingView agreement, portal;
  RECT top = {0, 0, 400, 290}, bottom = {0, 300, 400, 590};
  ASSERT_TRUE(agreement.Create(nullptr, L"HTML1", WS_CHILD | WS_VISIBLE, top, &owner, 0));
  ASSERT_TRUE(portal.Create(nullptr, L"HTML1", WS_CHILD | WS_VISIBLE, bottom, &owner, 0));

  // The agreement view, as its dialog sets it up.
  ASSERT_TRUE(RegisterResourceScheme(kScheme));
  const std::wstring page = L"rvassets://agreement/agreement.html";
  agreement.SetSilent(TRUE);
  agreement.KeepWithinOriginOf(page.c_str(), false);
  agreement.Navigate2(page.c_str());
  std::wstring location;
  EXPECT_TRUE(PumpUntil([&] { return !(location = rvtest::LocationOf(agreement.GetBrowser())).empty(); }, 10000));
  EXPECT_EQ(page, location);
  EXPECT_EQ(std::vector<std::wstring>{page}, agreement.before);

  // The portal view, as the main window sets it up; then a link to another site.
  const std::wstring portalPage = L"https://portal.lumora.example/gamer/loader.shtml ";
  portal.SetSilent(TRUE);
  portal.KeepWithinOriginOf(portalPage.c_str(), true);
  portal.Navigate2(portalPage.c_str());
  EXPECT_TRUE(PumpUntil([&] { return !portal.before.empty(); }, 10000));
  const std::string elsewhere = "http://127.0.0.1:9/com-security-" + std::to_string(GetTickCount()) + "/end";
  const size_t logBefore = rvtest::BrowserLog().size();
  g_shellOpenObserver = &Record;
  portal.Navigate2(std::wstring(elsewhere.begin(), elsewhere.end()).c_str());
  EXPECT_TRUE(PumpUntil([&] { return !g_lines.empty(); }, 10000));
  g_shellOpenObserver = nullptr;
  EXPECT_EQ(std::vector<std::string>{"page opened by the desktop shell"}, g_lines);
  EXPECT_EQ(1u, portal.before.size()) << "the other site never reached the view";
  std::string log;
  for (int i = 0; i < 200 && (log = rvtest::BrowserLog().substr(logBefore)).find(elsewhere) == std::string::npos; ++i)
    Sleep(50);
  EXPECT_NE(std::string::npos, log.find(elsewhere + "\n")) << "opened as the user, by the shell: " << log;
  owner.DestroyWindow();
}

}  // namespace
