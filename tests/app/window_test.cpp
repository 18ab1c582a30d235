// The main window run in the test's own process: what the product cannot show from outside
// yet (later phases, nested message boxes, the hand-off to the UI thread).
#include <gtest/gtest.h>

#include <thread>

#include "app/App.h"
#include "app/MainDlg.h"
#include "app/TranslucentDlg.h"
#include "helpers/TempAssetFolder.h"
#include "gui_driver.h"
#include "window_fixture.h"
#include "resource.h"
#include "test_paths.h"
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

// Another program of the user may leave a page in the shared asset folder, read-only so that it
// cannot be replaced: the dialog shows this run's own copy of the embedded page, never that one.
TEST_F(WindowTest, TheAgreementPageIsThisRunsOwnCopy) {
  std::wstring planted = GetTempAssetFolder() + L"agreement.html";
  SetFileAttributesW(planted.c_str(), FILE_ATTRIBUTE_NORMAL);
  ASSERT_TRUE(rvtest::WriteFileBytes(planted, "<html>planted</html>"));
  ASSERT_TRUE(SetFileAttributesW(planted.c_str(), FILE_ATTRIBUTE_READONLY));

  std::string embedded = ResourceBytes(IDR_AGREEMENT, L"JS");
  ASSERT_GT(embedded.size(), 100u);
  EXPECT_TRUE(WriteWebAssets());
  std::wstring page = AgreementPagePath();
  Run([&](RavelinDownloaderDlg& w) {
    EXPECT_EQ(page, w.m_dlgAgree.m_strPage.str()) << "the view navigates to the page this run wrote";
    EXPECT_TRUE(w.m_dlgAgree.m_htmlAgreement.m_hWnd);
  });
  ASSERT_FALSE(page.empty());
  EXPECT_NE(planted, page);
  EXPECT_EQ(embedded, rvtest::ReadFileBytes(page));
  // The page's scripts, style and picture lie beside it.
  std::wstring folder = page.substr(0, page.rfind(L'\\') + 1);
  for (const wchar_t* name : {L"jquery.min.js", L"jquery.nicescroll.js", L"style.css", L"pop.png"})
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((folder + name).c_str())) << name;
  EXPECT_EQ("<html>planted</html>", rvtest::ReadFileBytes(planted)) << "the planted file is left alone";
  SetFileAttributesW(planted.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(planted.c_str());
}

// A run that could write no page (its temporary folder is missing) shows none, not an older one.
TEST_F(WindowTest, NoAgreementPageWhenThisRunWroteNone) {
  std::wstring assets = GetTempAssetFolder();
  ASSERT_TRUE(rvtest::WriteFileBytes(assets + L"agreement.html", "<html>older</html>"));
  wchar_t oldTmp[MAX_PATH] = {};
  GetEnvironmentVariableW(L"TMP", oldTmp, MAX_PATH);
  SetEnvironmentVariableW(L"TMP", (assets + L"absent\\missing").c_str());
  EXPECT_FALSE(WriteWebAssets());
  SetEnvironmentVariableW(L"TMP", oldTmp[0] ? oldTmp : nullptr);
  EXPECT_EQ(L"", AgreementPagePath());
  Run([&](RavelinDownloaderDlg& w) { EXPECT_TRUE(w.m_dlgAgree.m_strPage.IsEmpty()); });
  DeleteFileW((assets + L"agreement.html").c_str());
}

}  // namespace
