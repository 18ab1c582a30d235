// The page view's settings on every loaded document, its host flags and its references to the
// document: on a stand-in document, since Wine's browser control loads none. Its navigations,
// played as the browser's events, for the portal's view and the agreement's: what goes on, what
// is cancelled and what the signed-in user's browser opens (the harness's browser stand-in
// records it); and no context menu.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser_events.h"
#include "fake_html_document.h"
#include "helpers/ShellOpen.h"
#include "test_paths.h"
#include "uikit/HtmlCtrl.h"
#include "uikit_test_support.h"

namespace {

// The view with the stand-in as its browser's current document.
class FakeDocumentView : public CHtmlCtrl {
public:
  IDispatch* document = nullptr;
  std::vector<std::wstring> before;  // the navigations its handler heard of
  LPDISPATCH GetHtmlDocument() const override {
    if (document) document->AddRef();  // as the browser's get_Document hands it out
    return document;
  }
  void OnBeforeNavigate2(LPCWSTR url, DWORD, LPCWSTR, LPCWSTR, BOOL*) override { before.push_back(url); }
  IDispatch* Sink() const { return EventSink(); }
};

class HtmlCtrlTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(CUiThread::Attach());
    ASSERT_TRUE(AfxEnableControlContainer());
    ASSERT_TRUE(owner.CreateEx(0, nullptr, L"owner", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr));
    RECT r = {10, 10, 390, 290};
    ASSERT_TRUE(view.Create(nullptr, L"HTML1", WS_CHILD | WS_VISIBLE, r, &owner, 0));
  }
  void TearDown() override { owner.DestroyWindow(); }
  // The view completes a load of a new stand-in document for page.
  void Load(FakePage& page) {
    view.document = NewFakeDocument(&page);
    view.OnDocumentComplete(L"about:blank");
  }
  CWnd owner;
  FakeDocumentView view;
};

TEST_F(HtmlCtrlTest, EveryLoadedPageGetsUtf8NoScrollBarNoOverflowAndNoBorderAsFarAsItCan) {
  struct Case { const char* what; bool bodyFails, noBodyElement; const wchar_t *scroll, *overflow, *border; } cases[] = {
      {"a whole page", false, false, L"no", L"hidden", L"none"},
      {"no body", true, false, L"", L"", L""},
      {"a body without the body interface", false, true, L"", L"hidden", L"none"},
  };
  for (const Case& c : cases) {
    FakePage page;
    page.bodyFails = c.bodyFails;
    page.noBodyElement = c.noBodyElement;
    Load(page);
    EXPECT_EQ(L"utf-8", page.charset) << c.what;
    EXPECT_EQ(c.scroll, page.scroll) << c.what;
    EXPECT_EQ(c.overflow, page.overflow) << c.what;
    EXPECT_EQ(c.border, page.border) << c.what;
    EXPECT_EQ(0, page.bodyRefs) << c.what;
    EXPECT_NE(nullptr, view.GetDocument()) << c.what;
  }
}

TEST_F(HtmlCtrlTest, ReferencesToTheDocumentAndItsBodyAreGivenBack) {
  FakePage page;
  view.document = NewFakeDocument(&page);
  for (int load = 1; load <= 3; ++load) {
    view.OnDocumentComplete(L"file:///Z:/page.html");  // the same document loaded again
    EXPECT_EQ(2, page.documentRefs) << "the view holds one reference, load " << load;
    EXPECT_EQ(0, page.bodyRefs) << load;
    EXPECT_EQ(0, page.bodyElementRefs) << load;
    EXPECT_EQ(0, page.styleRefs) << load;
  }
  owner.DestroyWindow();
  EXPECT_EQ(1, page.documentRefs) << "destroying the view gives its reference back";
  EXPECT_EQ(nullptr, view.GetDocument());
}

TEST_F(HtmlCtrlTest, HostInfoAddsTheNoBorderFlagToWhatIsThere) {
  DOCHOSTUIINFO info = {};
  info.cbSize = sizeof info;
  info.dwFlags = DOCHOSTUIFLAG_DIALOG;
  EXPECT_EQ(S_OK, view.OnGetHostInfo(&info));
  EXPECT_EQ(static_cast<DWORD>(DOCHOSTUIFLAG_DIALOG | DOCHOSTUIFLAG_NO3DBORDER), info.dwFlags);
}

// MSHTML asks its host before it shows a menu, whichever key or button asked for one (Shift+F10
// and the menu key come as key messages the view lets pass): S_OK means the host has shown it.
TEST_F(HtmlCtrlTest, TheHostAnswersEveryContextMenuItselfSoNoneShows) {
  IOleObject* ole = nullptr;
  IOleClientSite* site = nullptr;
  IDocHostUIHandler* host = nullptr;
  ASSERT_EQ(S_OK, view.GetBrowser()->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&ole)));
  ASSERT_EQ(S_OK, ole->GetClientSite(&site));
  ASSERT_EQ(S_OK, site->QueryInterface(IID_IDocHostUIHandler, reinterpret_cast<void**>(&host)));
  for (DWORD menu : {CONTEXT_MENU_DEFAULT, CONTEXT_MENU_CONTROL, CONTEXT_MENU_TABLE, CONTEXT_MENU_TEXTSELECT,
                     CONTEXT_MENU_ANCHOR, CONTEXT_MENU_UNKNOWN}) {
    POINT at = {20, 20};
    EXPECT_EQ(S_OK, host->ShowContextMenu(menu, &at, nullptr, nullptr)) << menu;
  }
  host->Release();
  site->Release();
  ole->Release();
}

std::vector<std::string> g_openerLines;
void RecordOpener(const char* line) { g_openerLines.push_back(line); }

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

enum Verdict { kGoes, kCancelled, kOpenedAsUser };

// One navigation a page could make: where it comes from, its address ("{}" stands for a mark of
// this run, so that the stand-in's log tells this run's pages apart) and the verdict.
struct Navigation {
  const char* what;
  enum { kTop, kFrame, kNewWindow } from;
  const char* url;
  Verdict verdict;
};

// Plays every row to a new view kept within the origin of address; then the pages opened for
// the user reach the browser stand-in, each once and through the desktop shell (the stand-in
// records no opener: it was not this elevated process that started the browser).
void CheckNavigations(CWnd& owner, const wchar_t* address, bool blank, const std::vector<Navigation>& rows) {
  FakeDocumentView view;
  RECT r = {10, 10, 390, 290};
  ASSERT_TRUE(view.Create(nullptr, L"HTML1", WS_CHILD | WS_VISIBLE, r, &owner, 0));
  view.KeepWithinOriginOf(address, blank);
  IDispatch* frame = rvtest::NewFrameBrowser();
  const std::string mark = "rv" + std::to_string(GetTickCount());
  const size_t logBefore = rvtest::BrowserLog().size();
  g_openerLines.clear();
  g_shellOpenObserver = &RecordOpener;
  std::vector<std::string> urls;
  size_t opened = 0;
  for (const Navigation& row : rows) {
    std::string url = row.url;
    if (url.find("{}") != std::string::npos) url.replace(url.find("{}"), 2, mark + "-" + std::to_string(urls.size()));
    urls.push_back(url);
    std::wstring wide(url.begin(), url.end());
    size_t heard = view.before.size();
    VARIANT_BOOL cancel = row.from == Navigation::kNewWindow
                              ? rvtest::FireNewWindow(view.Sink(), wide.c_str())
                              : rvtest::FireBeforeNavigate2(view.Sink(), row.from == Navigation::kTop ? view.GetBrowser() : frame,
                                                            wide.c_str());
    EXPECT_EQ(row.verdict == kGoes ? VARIANT_FALSE : VARIANT_TRUE, cancel) << row.what;
    EXPECT_EQ(heard + (row.verdict == kGoes ? 1 : 0), view.before.size()) << row.what;
    if (row.verdict == kOpenedAsUser) ++opened;
    // One at a time, so that each line of the opener belongs to its row.
    PumpUntil([&] { return g_openerLines.size() == opened; }, row.verdict == kOpenedAsUser ? 5000 : 150);
    EXPECT_EQ(opened, g_openerLines.size()) << row.what;
  }
  g_shellOpenObserver = nullptr;
  frame->Release();
  view.DestroyWindow();
  for (const std::string& line : g_openerLines) EXPECT_EQ("page opened by the desktop shell", line);

  auto allArrived = [&] {
    std::string log = rvtest::BrowserLog().substr(logBefore);
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].verdict == kOpenedAsUser && log.find(urls[i]) == std::string::npos) return false;
    return true;
  };
  for (int i = 0; i < 200 && !allArrived(); ++i) Sleep(50);
  Sleep(500);  // and a page that should not have come has had its time too
  const std::string log = rvtest::BrowserLog().substr(logBefore);
  for (size_t i = 0; i < rows.size(); ++i) {
    if (urls[i].find(mark) == std::string::npos) continue;  // only marked addresses can be told apart
    bool expected = rows[i].verdict == kOpenedAsUser;
    EXPECT_EQ(expected ? 1u : 0u, Occurrences(log, urls[i])) << rows[i].what << "\n" << log;
    if (expected) {
      EXPECT_EQ(1u, Occurrences(log, urls[i] + "\n")) << rows[i].what << ": opened by the shell\n" << log;
    }
  }
}

using N = Navigation;

TEST_F(HtmlCtrlTest, ThePortalViewStaysOnThePortalAndOpensOtherSitesForTheUser) {
  ASSERT_FALSE(rvtest::OpenedByThisProgram().empty()) << "run through ctest, which names the program";
  CheckNavigations(owner, L"https://portal.lumora.example/gamer/loader.shtml ", true, {
      {"its own page", N::kTop, "https://portal.lumora.example/gamer/loader.shtml", kGoes},
      {"another of its pages", N::kTop, "https://portal.lumora.example/news/{}.shtml", kGoes},
      {"its own page in a frame", N::kFrame, "https://portal.lumora.example/gamer/frame.shtml", kGoes},
      {"another https site", N::kTop, "https://other.example/{}", kOpenedAsUser},
      {"another https site in a frame", N::kFrame, "https://other.example/{}", kCancelled},
      {"http", N::kTop, "http://other.example/{}", kOpenedAsUser},
      {"its own host over http", N::kTop, "http://portal.lumora.example/{}", kOpenedAsUser},
      {"http in a frame", N::kFrame, "http://portal.lumora.example/{}", kCancelled},
      {"file:", N::kTop, "file:///C:/Windows/win.ini", kCancelled},
      {"ms-settings:", N::kTop, "ms-settings:network", kCancelled},
      {"javascript:", N::kTop, "javascript:location='https://other.example/'", kCancelled},
      {"about:blank", N::kTop, "about:blank", kGoes},
      {"about:blank in a frame", N::kFrame, "about:blank", kGoes},
      {"a new window (target=_blank)", N::kNewWindow, "https://portal.lumora.example/news/{}.shtml", kOpenedAsUser},
      {"a new window of another site", N::kNewWindow, "https://other.example/{}", kOpenedAsUser},
      {"a new window of a script", N::kNewWindow, "javascript:'{}'", kCancelled},
  });
}

TEST_F(HtmlCtrlTest, TheAgreementViewStaysOnItsOwnSchemesFilesAndOpensWebSitesForTheUser) {
  ASSERT_FALSE(rvtest::OpenedByThisProgram().empty()) << "run through ctest, which names the program";
  CheckNavigations(owner, L"rvassets://agreement/agreement.html", false, {
      {"its own page", N::kTop, "rvassets://agreement/agreement.html", kGoes},
      {"its own file in a frame", N::kFrame, "rvassets://agreement/pop.png", kGoes},
      {"another host of the scheme", N::kTop, "rvassets://other/agreement.html", kCancelled},
      {"another https site", N::kTop, "https://portal.lumora.example/reg/{}.shtml", kOpenedAsUser},
      {"another https site in a frame", N::kFrame, "https://other.example/{}", kCancelled},
      {"http", N::kTop, "http://other.example/{}", kOpenedAsUser},
      {"file:", N::kTop, "file:///C:/Windows/win.ini", kCancelled},
      {"ms-settings:", N::kTop, "ms-settings:network", kCancelled},
      {"javascript:", N::kTop, "javascript:void(0)", kCancelled},
      {"about:blank", N::kTop, "about:blank", kCancelled},
      {"a new window", N::kNewWindow, "https://other.example/{}", kOpenedAsUser},
  });
}

// Until its owner says where it may go, a view goes nowhere, not even to about:blank.
TEST_F(HtmlCtrlTest, AViewNobodyKeptWithinASiteGoesNowhere) {
  for (const wchar_t* url : {L"https://portal.lumora.example/gamer/loader.shtml", L"about:blank"})
    EXPECT_EQ(VARIANT_TRUE, rvtest::FireBeforeNavigate2(view.Sink(), view.GetBrowser(), url));
  EXPECT_TRUE(view.before.empty());
}

}  // namespace
