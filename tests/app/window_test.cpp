// The main window run in the test's own process: what the product cannot show from outside
// yet (later phases, nested message boxes, the hand-off to the UI thread).
#include <gtest/gtest.h>

#include <thread>

#include "app/App.h"
#include "app/WebAssets.h"
#include "app/MainDlg.h"
#include "app/TranslucentDlg.h"
#include "browser_events.h"
#include "gui_driver.h"
#include "window_fixture.h"
#include "resource.h"
#include "url_fetch.h"
#include "uikit_test_support.h"

// Every way out of the program ends up here: counted instead of ending the test program.
int g_endCalls = 0;
void EndProcess() { ++g_endCalls; }

namespace {

// The share of a picture's opaque, not black pixels that the screen shows unchanged at (x, y).
double Shown(const uitest::Pixels& screen, int x, int y, const uitest::Pixels& png) {
  int opaque = 0, same = 0;
  for (int j = 0; j < png.h; ++j)
    for (int i = 0; i < png.w; ++i) {
      uint32_t p = png.At(i, j);
      if ((p >> 24) != 0xFF || (p & 0xFFFFFF) < 0x202020) continue;
      ++opaque;
      if (uitest::ChannelDiff(p, screen.At(x + i, y + j)) <= 24) ++same;
    }
  return opaque ? static_cast<double>(same) / opaque : 0;
}

TEST_F(WindowTest, PaintsTheTrackOrTheBannerByPhase) {
  uitest::Pixels track = uitest::PngResource(IDB_BAR_TRACK), banner = uitest::PngResource(IDB_COMPLETE),
                 logo = uitest::PngResource(IDB_LOGO);
  ASSERT_EQ(386, track.w);
  ASSERT_EQ(393, banner.w);
  const struct { int phase; bool track, banner; } cases[] = {
      {0, true, false}, {1, false, false}, {2, true, false}, {4, true, false}, {5, false, true}};
  Run([&](RavelinDownloaderDlg& dlg) {
    // The set-up view's controls lie over the banner: out of the way, as in the last phase.
    for (CWnd* w : {static_cast<CWnd*>(&dlg.m_lblInstallTo2), static_cast<CWnd*>(&dlg.m_editInstallPath),
                    static_cast<CWnd*>(&dlg.m_btnBrowse2), static_cast<CWnd*>(&dlg.m_lblFreeSpace)})
      w->ShowWindow(SW_HIDE);
    RECT m = uitest::ScreenRect(dlg.m_hWnd);
    for (const auto& c : cases) {
      dlg.m_nPhase = c.phase;
      dlg.Invalidate(FALSE);
      dlg.UpdateWindow();
      uitest::PumpFor(300);
      uitest::Pixels shot = uitest::Screenshot();
      ASSERT_EQ(1920, shot.w);
      EXPECT_GT(Shown(shot, m.left + 180, m.top + 500, logo), 0.9) << c.phase;
      EXPECT_EQ(c.track, Shown(shot, m.left + 410, m.top + 572, track) > 0.9) << c.phase;
      EXPECT_EQ(c.banner, Shown(shot, m.left + 410, m.top + 550, banner) > 0.9) << c.phase;
    }
  });
}

TEST_F(WindowTest, DrawsTheFolderFieldsInsetOnlyWhileTheFieldShows) {
  // The inset's bottom edge (its top one lies on the portal's frame): its gold-brown line only
  // while the field shows; afterwards the speed label and the complete banner stand on the
  // plain panel there.
  const uint32_t kEdge = 0xFF604A30;  // RGB(96, 74, 48)
  auto edgeShare = [&](const uitest::Pixels& shot, const RECT& m) {
    int same = 0, all = 0;
    for (int x = 452; x < 770; x += 4, ++all) same += uitest::ChannelDiff(kEdge, shot.At(m.left + x, m.top + 569)) <= 8;
    return static_cast<double>(same) / all;
  };
  Run([&](RavelinDownloaderDlg& dlg) {
    RECT m = uitest::ScreenRect(dlg.m_hWnd);
    for (bool shown : {true, false, true}) {
      dlg.m_editInstallPath.ShowWindow(shown ? SW_SHOW : SW_HIDE);
      dlg.Invalidate(FALSE);
      dlg.UpdateWindow();
      uitest::PumpFor(300);
      double share = edgeShare(uitest::Screenshot(), m);
      if (shown)
        EXPECT_GT(share, 0.9) << "the inset is missing around the shown field";
      else
        EXPECT_LT(share, 0.1) << "the inset stays drawn with the field hidden";
    }
  });
}

TEST_F(WindowTest, AgreeBoxIsDeadOnceTheInstallationRuns) {
  Run([&](RavelinDownloaderDlg& dlg) {
    dlg.m_nPhase = RavelinDownloaderDlg::kPhaseRunning;
    dlg.m_btnPause.ShowWindow(SW_SHOW);
    dlg.OnAgreeCheck();
    EXPECT_EQ(1, dlg.m_chkAgree.GetCheck());
    EXPECT_TRUE(dlg.m_btnInstall.IsWindowEnabled());
    EXPECT_TRUE(dlg.m_btnPause.IsWindowVisible());
  });
}

TEST_F(WindowTest, WorkersHandWindowOperationsToTheUiThreadWhileTheWindowLives) {
  Run([&](RavelinDownloaderDlg& dlg) {
    DWORD ui = GetCurrentThreadId(), ranOn = 0;
    std::vector<int> order;
    std::thread worker([&] {
      for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(dlg.PostToUi([&order, &ranOn, i](RavelinDownloaderDlg&) {
          order.push_back(i);
          ranOn = GetCurrentThreadId();
        }));
    });
    worker.join();
    EXPECT_TRUE(uitest::PumpUntil([&] { return order.size() == 3; }));
    EXPECT_EQ((std::vector<int>{0, 1, 2}), order);
    EXPECT_EQ(ui, ranOn);

    // An action still queued when its window goes is dropped, never run on the freed object.
    bool ran = false;
    EXPECT_TRUE(dlg.PostToUi([&ran](RavelinDownloaderDlg&) { ran = true; }));
    dlg.DestroyWindow();
    EXPECT_EQ(1, g_endCalls) << "the window's destruction ends the program";
    uitest::PumpFor(300);
    EXPECT_FALSE(ran);
  });
}

BOOL CALLBACK CollectBox(HWND h, LPARAM found) {
  if (IsWindowVisible(h) && GetDlgItem(h, 1021) && GetDlgItem(h, 1031))
    reinterpret_cast<std::vector<HWND>*>(found)->push_back(h);
  return TRUE;
}

// The message boxes of this thread that are shown now.
std::vector<HWND> Boxes() {
  std::vector<HWND> boxes;
  EnumThreadWindows(GetCurrentThreadId(), &CollectBox, reinterpret_cast<LPARAM>(&boxes));
  return boxes;
}

TEST_F(WindowTest, ABoxOpenedInsideAnotherClosesTheOuterWithIt) {
  RavelinDownloaderApp app;
  int outer = -1, inner = -1;
  CUiThread::Post([&] {
    ASSERT_TRUE(uitest::PumpUntil([] { return Boxes().size() == 1; }));
    HWND first = Boxes().front();
    CUiThread::Post([first] {
      ASSERT_TRUE(uitest::PumpUntil([] { return Boxes().size() == 2; }));
      for (HWND box : Boxes())
        if (box != first) PostMessageW(GetDlgItem(box, 1021), BM_CLICK, 0, 0);  // confirm
    });
    inner = app.DoMessageBox(L"inner", MB_YESNO, 0);
  });
  outer = app.DoMessageBox(L"outer", MB_YESNO, 0);
  EXPECT_EQ(1, inner);
  EXPECT_EQ(2, outer);
  EXPECT_EQ(nullptr, app.m_pOpenMsgBox);

  // Alone, a box answers 1 for its confirm button and 2 for its close button.
  for (const auto& c : {std::make_pair(1021, 1), std::make_pair(1033, 2)}) {
    int id = c.first;
    CUiThread::Post([id] {
      ASSERT_TRUE(uitest::PumpUntil([] { return Boxes().size() == 1; }));
      PostMessageW(GetDlgItem(Boxes().front(), id), BM_CLICK, 0, 0);
    });
    EXPECT_EQ(c.second, app.DoMessageBox(L"question", MB_YESNO, 0)) << id;
  }
}

std::string ResourceBytes(WORD id, const wchar_t* type) {
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(id), type);
  if (!found) return std::string();
  const char* data = static_cast<const char*>(LockResource(LoadResource(nullptr, found)));
  return data ? std::string(data, SizeofResource(nullptr, found)) : std::string();
}

// The agreement view is handed the page of our own scheme, and what urlmon gives for it, and for
// every link of the page resolved against it (the picture against the style sheet that names
// it), is the embedded resource, byte for byte, with its type. Nothing of it lies on a disk.
TEST_F(WindowTest, TheAgreementViewIsHandedThePageAndItsFilesFromOurResources) {
  ASSERT_TRUE(RegisterWebAssets());
  std::wstring page = AgreementPageUrl();
  EXPECT_EQ(L"rvassets://agreement/agreement.html", page);
  Run([&](RavelinDownloaderDlg& w) {
    IWebBrowser2* browser = w.m_dlgAgree.m_htmlAgreement.GetBrowser();
    ASSERT_TRUE(browser);
    std::wstring location;
    EXPECT_TRUE(uitest::PumpUntil([&] { return !(location = rvtest::LocationOf(browser)).empty(); }, 10000));
    EXPECT_EQ(page, location) << "the view navigates to the page of our scheme";
  });

  std::string html = ResourceBytes(IDR_AGREEMENT, L"JS"), css = ResourceBytes(IDR_STYLE_CSS, L"CSS");
  ASSERT_GT(html.size(), 1000u);
  rvtest::UrlFetch fetched = rvtest::FetchUrl(page);
  EXPECT_EQ(S_OK, fetched.result);
  EXPECT_TRUE(html == fetched.bytes) << fetched.bytes.size() << " bytes fetched, " << html.size() << " embedded";
  EXPECT_EQ(L"text/html", fetched.mime);

  std::wstring style;
  ASSERT_EQ(S_OK, rvtest::CombineUrl(page, L"style.css", &style));
  const struct { const char* written; const std::string& in; const std::wstring& base; WORD id; const wchar_t* type;
                 const wchar_t* mime; } links[] = {
      {"href=\"style.css\"", html, page, IDR_STYLE_CSS, L"CSS", L"text/css"},
      {"src=\"jquery.min.js\"", html, page, IDR_JQUERY, L"JS", L"text/javascript"},
      {"src=\"jquery.nicescroll.js\"", html, page, IDR_NICESCROLL, L"JS", L"text/javascript"},
      {"url(pop.png)", css, style, IDB_POP, L"PNG", L"image/png"},
  };
  for (const auto& link : links) {
    // The link as the page (or its style sheet) writes it, resolved as the view resolves it.
    std::string text(link.written);
    ASSERT_NE(std::string::npos, link.in.find(text)) << text;
    size_t open = text.find_first_of("\"("), close = text.find_last_of("\")");
    std::wstring relative(text.begin() + open + 1, text.begin() + close), url;
    ASSERT_EQ(S_OK, rvtest::CombineUrl(link.base, relative, &url)) << text;
    EXPECT_EQ(L"rvassets://agreement/" + relative, url);
    std::string embedded = ResourceBytes(link.id, link.type);
    ASSERT_FALSE(embedded.empty()) << text;
    fetched = rvtest::FetchUrl(url);
    EXPECT_EQ(S_OK, fetched.result) << text;
    EXPECT_TRUE(embedded == fetched.bytes)
        << text << ": " << fetched.bytes.size() << " bytes fetched, " << embedded.size() << " embedded";
    EXPECT_EQ(std::wstring(link.mime), fetched.mime) << text;
  }
  EXPECT_EQ(INET_E_RESOURCE_NOT_FOUND, rvtest::FetchUrl(L"rvassets://agreement/agreement.htm").result);
}

}  // namespace
