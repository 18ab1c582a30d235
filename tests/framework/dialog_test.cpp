// Dialogs: modal loop and EndDialog code, data exchange binding, reflection to members,
// the Enter/Escape filter of the pre-translate walk, and WM_CREATE reaching the object.
#include <gtest/gtest.h>

#include <vector>

#include "test_app.h"

namespace {

class DialogTest : public ::testing::Test {
protected:
  // SetUp asserts that CUiThread::Attach succeeds, so a test whose attach fails stops before its
  // body builds any dialog.
  void SetUp() override { ASSERT_TRUE(CUiThread::Attach()); }
};

// A member button that counts what its own handlers see.
class CountingButton : public CButton {
public:
  int lButtonDowns = 0;
  int reflectedClicks = 0;
  // OnReflectedCommand returns this value; true keeps the BN_CLICKED notification from reaching
  // the dialog's own command handling, as the DDX test checks with both values.
  bool consumeClick = false;
  int drawn = 0;
  UINT drawnId = 0;
  // After counting, the press is handed on to CButton so the button still gets its usual handling
  // of the mouse-down that BM_CLICK generates.
  void OnLButtonDown(UINT flags, CPoint pt) override {
    ++lButtonDowns;
    CButton::OnLButtonDown(flags, pt);
  }
  BOOL OnReflectedCommand(UINT code) override {
    if (code == BN_CLICKED) ++reflectedClicks;
    return consumeClick;
  }
  void DrawItem(LPDRAWITEMSTRUCT dis) override {
    ++drawn;
    // The control id is kept so a test can check that the DRAWITEMSTRUCT this member received was
    // the one for IDC_DRAWN.
    drawnId = dis->CtlID;
  }
};

// The click is posted, not sent, so it is handled only once the modal loop pumps messages, after
// OnInitDialog has returned.
void PostClick(CWnd& dlg, int id) { ::PostMessageW(::GetDlgItem(dlg.m_hWnd, id), BM_CLICK, 0, 0); }

TEST_F(DialogTest, ModalLoopReturnsTheEndDialogCode) {
  HookDialog dlg;
  bool visibleInLoop = false;
  dlg.onInit = [&](HookDialog& d) {
    // The end is queued from onInit, so it runs inside DoModal's loop; there the dialog is
    // expected to be visible already.
    CUiThread::Post([&] {
      visibleInLoop = d.IsWindowVisible() != FALSE;
      d.EndDialog(42);
    });
  };
  ModalWatchdog dog(dlg);
  EXPECT_EQ(42, dlg.DoModal());
  EXPECT_TRUE(visibleInLoop);
  EXPECT_EQ(nullptr, dlg.m_hWnd);  // destroyed and unbound when DoModal returns
}

TEST_F(DialogTest, DefaultButtonsEndWithTheirIds) {
  // IDOK and IDCANCEL get no handler here; the dialog's default command handling is expected to
  // end the dialog with the clicked button's id.
  struct Case { int button; int expected; } cases[] = {{IDOK, IDOK}, {IDCANCEL, IDCANCEL}};
  for (const Case& c : cases) {
    HookDialog dlg;
    dlg.onInit = [&](HookDialog& d) { PostClick(d, c.button); };
    ModalWatchdog dog(dlg);
    EXPECT_EQ(c.expected, dlg.DoModal()) << "button " << c.button;
  }
}

TEST_F(DialogTest, ClickHandlerRunsANestedModalDialog) {
  HookDialog outer;
  INT_PTR innerResult = 0;
  BOOL ownerEnabledDuringInner = TRUE;
  outer.onInit = [&](HookDialog& d) { PostClick(d, IDC_PUSH); };
  outer.onCommand = [&](UINT id, UINT code) {
    if (id != IDC_PUSH || code != BN_CLICKED) return false;
    // The inner dialog is owned by the outer one; its onInit reads the owner's enabled state while
    // the nested modal loop is running.
    HookDialog inner(&outer);
    inner.onInit = [&](HookDialog& d) {
      ownerEnabledDuringInner = outer.IsWindowEnabled();
      PostClick(d, IDCANCEL);
    };
    innerResult = inner.DoModal();
    // IDCANCEL is 2, so the outer dialog ends with 102, which proves the inner DoModal returned
    // before this line ran.
    outer.EndDialog(static_cast<int>(100 + innerResult));
    // Returning true makes HookDialog::OnCommand return TRUE, so CDialog::OnCommand never sees
    // this click.
    return true;
  };
  ModalWatchdog dog(outer);
  EXPECT_EQ(100 + IDCANCEL, outer.DoModal());
  EXPECT_EQ(IDCANCEL, innerResult);
  EXPECT_FALSE(ownerEnabledDuringInner);
}

TEST_F(DialogTest, DdxControlBindsMembersAndReflectsClicksToThem) {
  // consume=false: the member sees the click and the dialog's command handler runs too;
  // consume=true: the member takes the notification and the dialog never sees the command.
  for (bool consume : {false, true}) {
    HookDialog dlg;
    CountingButton member;
    member.consumeClick = consume;
    bool boundInInit = false;
    int dialogSawPush = 0;
    // HookDialog::OnInitDialog runs CDialog::OnInitDialog before onInit, and the test expects this
    // exchange to have bound the member by the time onInit checks it.
    dlg.onExchange = [&](CDataExchange* pDX) { DDX_Control(pDX, IDC_PUSH, member); };
    dlg.onInit = [&](HookDialog& d) {
      boundInInit = member.m_hWnd == ::GetDlgItem(d.m_hWnd, IDC_PUSH) &&
                    CWnd::FromHandlePermanent(member.m_hWnd) == &member;
      PostClick(d, IDC_PUSH);
      // The end is queued after the posted click, and the test expects the click to be fully
      // handled before the dialog ends with 7.
      CUiThread::Post([&d] { d.EndDialog(7); });
    };
    dlg.onCommand = [&](UINT id, UINT) {
      if (id == IDC_PUSH) ++dialogSawPush;
      return false;
    };
    ModalWatchdog dog(dlg);
    EXPECT_EQ(7, dlg.DoModal());
    EXPECT_TRUE(boundInInit);
    // Exactly one mouse-down reached the member's own handler, which shows the control's messages
    // go through the member object.
    EXPECT_EQ(1, member.lButtonDowns) << "consume " << consume;
    EXPECT_EQ(1, member.reflectedClicks) << "consume " << consume;
    EXPECT_EQ(consume ? 0 : 1, dialogSawPush) << "consume " << consume;
    EXPECT_EQ(nullptr, member.m_hWnd);  // unbound when the dialog's children went
  }
}

TEST_F(DialogTest, DrawItemReachesTheOwnerDrawnMemberNotTheDialog) {
  HookDialog dlg;
  CountingButton drawn;
  // This collects any draw-item id that the dialog's own hook receives; reflection should leave it
  // empty.
  std::vector<int> dialogDrawItems;
  dlg.onExchange = [&](CDataExchange* pDX) { DDX_Control(pDX, IDC_DRAWN, drawn); };
  dlg.onDrawItem = [&](int id) { dialogDrawItems.push_back(id); };
  dlg.onInit = [&](HookDialog& d) {
    CUiThread::Post([&d] {
      d.UpdateWindow();
      ::RedrawWindow(::GetDlgItem(d.m_hWnd, IDC_DRAWN), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
      d.EndDialog(1);
    });
  };
  ModalWatchdog dog(dlg);
  EXPECT_EQ(1, dlg.DoModal());
  EXPECT_GE(drawn.drawn, 1);
  EXPECT_EQ(static_cast<UINT>(IDC_DRAWN), drawn.drawnId);
  EXPECT_TRUE(dialogDrawItems.empty());
}

TEST_F(DialogTest, PreTranslateWalkLetsADialogSwallowEnterAndEscape) {
  // Without a filter, Escape ends with IDCANCEL and Enter with IDOK through the dialog's own key
  // handling. With the filter, both keys are swallowed, so only the queued EndDialog(55) ends the
  // dialog.
  struct Case { bool filter; WPARAM key; int expected; } cases[] = {
      {false, VK_ESCAPE, IDCANCEL}, {false, VK_RETURN, IDOK},
      {true, VK_ESCAPE, 55},        {true, VK_RETURN, 55}};
  for (const Case& c : cases) {
    HookDialog dlg;
    bool lastRan = false;
    if (c.filter) {
      // Only the key-downs are taken; the key-ups still pass on to CDialog::PreTranslateMessage.
      dlg.onPreTranslate = [](MSG* m) {
        return m->message == WM_KEYDOWN && (m->wParam == VK_RETURN || m->wParam == VK_ESCAPE);
      };
    }
    dlg.onInit = [&](HookDialog& d) {
      // The key-up's lParam 0xC0000001 carries a repeat count of 1 with bits 30 and 31 set, as a
      // real key release does. Focus is put on the edit so the keys go through the pre-translate
      // walk from a child control.
      HWND edit = ::GetDlgItem(d.m_hWnd, IDC_EDIT);
      ::SetFocus(edit);
      ::PostMessageW(edit, WM_KEYDOWN, c.key, 1);
      ::PostMessageW(edit, WM_KEYUP, c.key, 0xC0000001);
      // Runs after the keys: ends a dialog that is still open.
      CUiThread::Post([&d, &lastRan] {
        d.EndDialog(55);
        lastRan = true;
      });
    };
    ModalWatchdog dog(dlg);
    EXPECT_EQ(c.expected, dlg.DoModal()) << "filter " << c.filter << " key " << c.key;
    PumpUntil([&] { return lastRan; });  // nothing of this case may reach the next one
  }
}

TEST_F(DialogTest, DialogObjectSeesWmCreateModalAndModeless) {
  HookDialog modal;
  modal.onInit = [](HookDialog& d) { CUiThread::Post([&d] { d.EndDialog(1); }); };
  ModalWatchdog dog(modal);
  modal.DoModal();
  EXPECT_TRUE(modal.sawCreate);
  // OnCreate recorded that m_hWnd was already set and permanently mapped to this object, so the
  // object was bound before WM_CREATE was handled.
  EXPECT_TRUE(modal.hadHandleInCreate);

  HookDialog modeless;
  // Create returns only after WM_CREATE has been handled, so the flags can be read straight after
  // it.
  ASSERT_TRUE(modeless.Create(IDD_TEST));
  EXPECT_TRUE(modeless.sawCreate);
  EXPECT_TRUE(modeless.hadHandleInCreate);
  EXPECT_FALSE(modeless.IsWindowVisible());  // the template has no WS_VISIBLE
  modeless.EndDialog(IDOK);                   // modeless: hidden, not destroyed
  EXPECT_TRUE(modeless.IsWindow());
  HWND h = modeless.m_hWnd;
  EXPECT_TRUE(modeless.DestroyWindow());
  EXPECT_FALSE(::IsWindow(h));
  EXPECT_EQ(nullptr, modeless.m_hWnd);
}

TEST_F(DialogTest, MissingTemplateFailsWithoutWindow) {
  // 9999 is none of the test's template ids. DoModal answers -1, Create answers false, and neither
  // leaves a handle behind.
  CDialog dlg(9999);
  EXPECT_EQ(-1, dlg.DoModal());
  EXPECT_FALSE(dlg.Create(9999));
  EXPECT_EQ(nullptr, dlg.m_hWnd);
}

TEST_F(DialogTest, DdxControlOfAMissingIdReportsFailure) {
  HookDialog dlg;
  CButton nowhere;
  BOOL exchanged = TRUE;
  dlg.onInit = [&](HookDialog& d) {
    // The exchange is installed only inside onInit, so the dialog's initial exchange did not run
    // it. Only this explicit UpdateData(FALSE) tries id 777, which has no control.
    d.onExchange = [&](CDataExchange* pDX) { DDX_Control(pDX, 777, nowhere); };
    exchanged = d.UpdateData(FALSE);
    d.EndDialog(3);
  };
  ModalWatchdog dog(dlg);
  EXPECT_EQ(3, dlg.DoModal());
  EXPECT_FALSE(exchanged);
  EXPECT_EQ(nullptr, nowhere.m_hWnd);
}

TEST_F(DialogTest, AfxMessageBoxGoesToTheApplicationsDoMessageBox) {
  // The answer is IDOK even though the type is MB_YESNO, which shows that the application's
  // DoMessageBox override alone decides what AfxMessageBox returns.
  theApp.answer = IDOK;
  EXPECT_EQ(IDOK, AfxMessageBox(L"确定退出安装？", MB_YESNO));
  EXPECT_EQ(L"确定退出安装？", theApp.lastPrompt);
  EXPECT_EQ(static_cast<UINT>(MB_YESNO), theApp.lastType);
}

// A message source whose first read fails, as GetMessage does on a broken queue.
BOOL WINAPI FailingGetMessage(LPMSG, HWND, UINT, UINT) {
  // The hook clears itself on its first call, so only one read fails.
  AfxSetGetMessage(nullptr);  // once
  return -1;
}

TEST_F(DialogTest, QuitOrABrokenQueueEndsTheModalLoopWithIdabortAndLeavesAQuitBehind) {
  // In the broken-queue case the expected quit code is -1, the failing GetMessage result. It is
  // compared as static_cast<WPARAM>(-1) against the quit's wParam.
  struct Case { const char* what; bool broken; int exitCode; } cases[] = {
      {"WM_QUIT", false, 3}, {"GetMessage error", true, -1}};
  for (const Case& c : cases) {
    HookDialog dlg;
    dlg.onInit = [&](HookDialog&) {
      if (c.broken)
        AfxSetGetMessage(&FailingGetMessage);
      else
        PostQuitMessage(c.exitCode);
    };
    ModalWatchdog dog(dlg);
    EXPECT_EQ(IDABORT, dlg.DoModal()) << c.what;
    EXPECT_EQ(nullptr, dlg.m_hWnd) << c.what;
    // The quit is there for the outer loop (and taken here, so that the next case starts clean).
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << c.what;
    EXPECT_EQ(static_cast<WPARAM>(c.exitCode), msg.wParam) << c.what;
    // The hook is cleared again in case it was never read, so the next case and later tests read
    // messages the default way.
    AfxSetGetMessage(nullptr);
  }
}

}  // namespace
