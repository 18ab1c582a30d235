// Windows: subclassing and Default, unbinding on destruction, the pre-translate walk's order,
// colour reflection, exceptions in handlers, the tooltip and centring.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "test_app.h"

namespace {

class WndTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(CUiThread::Attach()); }
};

HWND PlainEdit(HWND parent = nullptr) {
  return CreateWindowExW(0, L"EDIT", L"", (parent ? WS_CHILD : WS_POPUP) | WS_VISIBLE, 0, 0, 100, 20,
                         parent, nullptr, GetModuleHandleW(nullptr), nullptr);
}

class SetTextCounter : public CWnd {
public:
  int setTexts = 0;
  bool preSubclassSawHandle = false;
  bool postNcDestroyed = false;
  void PreSubclassWindow() override { preSubclassSawHandle = m_hWnd != nullptr; }
  LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
    if (m == WM_SETTEXT) ++setTexts;
    return CWnd::WindowProc(m, w, l);
  }
  void PostNcDestroy() override { postNcDestroyed = true; }
};

TEST_F(WndTest, SubclassedWindowReachesItsOwnProcedureThroughDefault) {
  HWND edit = PlainEdit();
  auto original = GetWindowLongPtrW(edit, GWLP_WNDPROC);
  SetTextCounter wnd;
  ASSERT_TRUE(wnd.SubclassWindow(edit));
  EXPECT_TRUE(wnd.preSubclassSawHandle);
  EXPECT_FALSE(SetTextCounter().SubclassWindow(edit));  // one object per window

  wnd.SetWindowText(L"安装到");
  EXPECT_EQ(1, wnd.setTexts);
  EXPECT_EQ(L"安装到", wnd.GetWindowText());  // the edit's own procedure stored it

  EXPECT_EQ(edit, wnd.UnsubclassWindow());
  EXPECT_EQ(original, GetWindowLongPtrW(edit, GWLP_WNDPROC));
  SetWindowTextW(edit, L"x");
  EXPECT_EQ(1, wnd.setTexts);
  EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(edit));
  DestroyWindow(edit);
}

TEST_F(WndTest, DestructionUnbindsAndCallsPostNcDestroy) {
  SetTextCounter wnd;
  ASSERT_TRUE(wnd.CreateEx(0, nullptr, L"w", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr));
  HWND h = wnd.m_hWnd;
  EXPECT_EQ(&wnd, CWnd::FromHandlePermanent(h));
  EXPECT_TRUE(wnd.DestroyWindow());
  EXPECT_TRUE(wnd.postNcDestroyed);
  EXPECT_EQ(nullptr, wnd.m_hWnd);
  EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(h));
}

TEST_F(WndTest, FromHandleWrapsForeignWindowsWithoutBindingThem) {
  HWND edit = PlainEdit();
  CWnd* w = CWnd::FromHandle(edit);
  ASSERT_NE(nullptr, w);
  EXPECT_EQ(edit, w->m_hWnd);
  EXPECT_EQ(w, CWnd::FromHandle(edit));
  EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(edit));
  EXPECT_EQ(nullptr, CWnd::FromHandle(nullptr));
  DestroyWindow(edit);
}

// Records the windows the pre-translate walk offers a message to.
class Recorder : public CWnd {
public:
  Recorder(std::vector<std::string>& log, const char* name) : m_log(log), m_name(name) {}
  BOOL PreTranslateMessage(MSG*) override {
    m_log.push_back(m_name);
    return FALSE;
  }

private:
  std::vector<std::string>& m_log;
  const char* m_name;
};

TEST_F(WndTest, PreTranslateWalkGoesFromTargetToOwnerAndStopsAtTheMainWindow) {
  std::vector<std::string> log;
  Recorder top(log, "owner"), popup(log, "popup"), child(log, "child");
  ASSERT_TRUE(top.CreateEx(0, nullptr, L"owner", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr));
  ASSERT_TRUE(popup.CreateEx(0, nullptr, L"popup", WS_POPUP, 0, 0, 50, 50, top.m_hWnd, nullptr));
  ASSERT_TRUE(child.CreateEx(0, nullptr, L"child", WS_CHILD, 0, 0, 10, 10, popup.m_hWnd, nullptr));
  HWND unbound = PlainEdit(child.m_hWnd);

  struct Case { CWnd* main; std::vector<std::string> expected; } cases[] = {
      {nullptr, {"child", "popup", "owner"}},
      {&popup, {"child", "popup"}},
  };
  for (const Case& c : cases) {
    log.clear();
    theApp.m_pMainWnd = c.main;
    MSG msg = {unbound, WM_MOUSEMOVE, 0, 0, 0, {0, 0}};
    EXPECT_FALSE(AfxPreTranslateMessage(&msg));
    EXPECT_EQ(c.expected, log);
  }
  theApp.m_pMainWnd = nullptr;
  top.DestroyWindow();
}

class BrushLabel : public CStatic {
public:
  HBRUSH brush = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  bool answer = true;
  HBRUSH CtlColor(HDC, UINT type) override { return answer && type == CTLCOLOR_STATIC ? brush : nullptr; }
};

TEST_F(WndTest, CtlColorIsReflectedToTheChildBeforeTheParent) {
  for (bool childAnswers : {true, false}) {
    HookDialog dlg;
    BrushLabel label;
    label.answer = childAnswers;
    HBRUSH parentBrush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    int parentAsked = 0;
    dlg.onExchange = [&](CDataExchange* pDX) { DDX_Control(pDX, IDC_LABEL, label); };
    dlg.onCtlColor = [&](HDC, CWnd* child, UINT) {
      if (child && child->m_hWnd == label.m_hWnd) ++parentAsked;
      return parentBrush;
    };
    ASSERT_TRUE(dlg.Create(IDD_TEST));
    HDC dc = ::GetDC(dlg.m_hWnd);
    LRESULT got = dlg.SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                  reinterpret_cast<LPARAM>(label.m_hWnd));
    ::ReleaseDC(dlg.m_hWnd, dc);
    EXPECT_EQ(reinterpret_cast<LRESULT>(childAnswers ? label.brush : parentBrush), got);
    EXPECT_EQ(childAnswers ? 0 : 1, parentAsked);
    dlg.DestroyWindow();
  }
}

class Thrower : public CWnd {
public:
  void OnTimer(UINT_PTR) override { throw std::runtime_error("handler failed"); }
};

TEST_F(WndTest, AnExceptionInAHandlerDoesNotCrossTheWindowProcedure) {
  Thrower wnd;
  ASSERT_TRUE(wnd.CreateEx(0, nullptr, L"t", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  EXPECT_EQ(0, wnd.SendMessage(WM_TIMER, 1));
  EXPECT_TRUE(wnd.IsWindow());
  wnd.DestroyWindow();
}

TEST_F(WndTest, ToolTipKeepsOneToolAndReplacesItsText) {
  CWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, L"o", WS_POPUP | WS_VISIBLE, 0, 0, 80, 30, nullptr, nullptr));
  CToolTipCtrl tip;
  ASSERT_TRUE(tip.Create(&owner));
  EXPECT_EQ(0, tip.GetToolCount());
  ASSERT_TRUE(tip.AddTool(&owner, L"关闭", nullptr, 1));
  tip.UpdateTipText(L"最小化", &owner, 1);
  EXPECT_EQ(1, tip.GetToolCount());
  EXPECT_EQ(L"最小化", tip.GetText(&owner, 1));
  tip.DestroyWindow();
  owner.DestroyWindow();
}

TEST_F(WndTest, CenterWindowCentresOnTheOwnerAndOnTheWorkArea) {
  CWnd owner, popup;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, L"o", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300, nullptr, nullptr));
  ASSERT_TRUE(popup.CreateEx(0, nullptr, L"p", WS_POPUP, 0, 0, 100, 50, owner.m_hWnd, nullptr));
  popup.CenterWindow();
  CRect r;
  popup.GetWindowRect(&r);
  EXPECT_EQ(CRect(250, 225, 350, 275), r);

  RECT work;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  CWnd alone;
  ASSERT_TRUE(alone.CreateEx(0, nullptr, L"a", WS_POPUP, 0, 0, 100, 50, nullptr, nullptr));
  alone.CenterWindow();
  alone.GetWindowRect(&r);
  EXPECT_EQ(work.left + (work.right - work.left - 100) / 2, r.left);
  EXPECT_EQ(work.top + (work.bottom - work.top - 50) / 2, r.top);
  alone.DestroyWindow();
  owner.DestroyWindow();
}

// Objects of T live in one arena whose bytes are poisoned when the object is deleted and never
// reused: a write to the object after its deletion shows as a changed byte.
template <typename T>
class InArena : public T {
public:
  static void* operator new(size_t n) {
    if (n > sizeof s_arena) throw std::bad_alloc();
    s_size = n;
    return s_arena;
  }
  static void operator delete(void* p, size_t n) {
    std::memset(p, kPoison, n);
    s_deleted = true;
  }
  static bool DeletedAndUntouched() {
    if (!s_deleted) return false;
    for (size_t i = 0; i < s_size; ++i)
      if (s_arena[i] != kPoison) return false;
    return true;
  }
  static void Reset() { s_deleted = false; }

private:
  static const unsigned char kPoison = 0xDD;
  alignas(16) static unsigned char s_arena[1024];
  static size_t s_size;
  static bool s_deleted;
};
template <typename T> alignas(16) unsigned char InArena<T>::s_arena[1024];
template <typename T> size_t InArena<T>::s_size = 0;
template <typename T> bool InArena<T>::s_deleted = false;

// Deletes itself in its handler of a message of its own.
class SelfDeleting : public CWnd {
public:
  static const UINT kDeleteYourself = WM_APP + 7;
  LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
    if (m != kDeleteYourself) return CWnd::WindowProc(m, w, l);
    delete this;
    return 1;
  }
};

// Deletes its child button when the button reports its click.
class ChildDeleting : public CWnd {
public:
  CButton* child = nullptr;
  BOOL OnCommand(WPARAM wParam, LPARAM) override {
    if (HIWORD(wParam) != BN_CLICKED || !child) return FALSE;
    delete child;
    child = nullptr;
    return TRUE;
  }
};

TEST_F(WndTest, NothingWritesToAnObjectDeletedInsideItsOwnHandler) {
  using Self = InArena<SelfDeleting>;
  Self::Reset();
  auto* self = new Self;
  ASSERT_TRUE(self->CreateEx(0, nullptr, L"self", WS_POPUP, 0, 0, 20, 20, nullptr, nullptr));
  HWND h = self->m_hWnd;
  EXPECT_EQ(1, ::SendMessageW(h, SelfDeleting::kDeleteYourself, 0, 0));
  EXPECT_TRUE(Self::DeletedAndUntouched());
  EXPECT_FALSE(::IsWindow(h));  // its destructor took the window along
  EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(h));
}

TEST_F(WndTest, NothingWritesToAChildTheParentDeletedOnItsNotification) {
  using Child = InArena<CButton>;
  Child::Reset();
  ChildDeleting parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, L"parent", WS_POPUP | WS_VISIBLE, 0, 0, 100, 60, nullptr, nullptr));
  auto* child = new Child;
  RECT r = {5, 5, 65, 30};
  ASSERT_TRUE(child->Create(L"按钮", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, r, &parent, 9));
  parent.child = child;
  HWND h = child->m_hWnd;
  // The click is reported from inside the button's own handlers of the mouse messages.
  ::SendMessageW(h, BM_CLICK, 0, 0);
  EXPECT_EQ(nullptr, parent.child);
  EXPECT_TRUE(Child::DeletedAndUntouched());
  EXPECT_FALSE(::IsWindow(h));
  parent.DestroyWindow();
}

}  // namespace
