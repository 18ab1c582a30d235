// The page view's settings on every loaded document, its host flags and its references to the
// document: on a stand-in document, since Wine's browser control loads none.
#include <gtest/gtest.h>

#include "fake_html_document.h"
#include "uikit/HtmlCtrl.h"
#include "uikit_test_support.h"

namespace {

// The view with the stand-in as its browser's current document.
class FakeDocumentView : public CHtmlCtrl {
public:
  IDispatch* document = nullptr;
  LPDISPATCH GetHtmlDocument() const override {
    if (document) document->AddRef();  // as the browser's get_Document hands it out
    return document;
  }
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

}  // namespace
