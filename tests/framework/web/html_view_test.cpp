// CHtmlView: the WebBrowser control in our container, navigation without waiting for a page,
// the host UI handler, the event sink, and teardown.
#include <gtest/gtest.h>

#include <exdispid.h>

#include <string>
#include <vector>

#include "framework/Afx.h"
#include "message_pump.h"
#include "test_paths.h"

namespace {

class TestView : public CHtmlView {
public:
  std::vector<std::wstring> before, completed;
  BOOL cancelNavigation = FALSE;
  HRESULT OnGetHostInfo(DOCHOSTUIINFO* info) override {
    info->dwFlags |= DOCHOSTUIFLAG_NO3DBORDER;
    return S_OK;
  }
  void OnBeforeNavigate2(LPCWSTR url, DWORD, LPCWSTR, LPCWSTR, BOOL* cancel) override {
    before.push_back(url);
    *cancel = cancelNavigation;
  }
  void OnDocumentComplete(LPCWSTR url) override { completed.push_back(url); }
  IDispatch* Sink() const { return EventSink(); }
};

class HtmlViewTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(CUiThread::Attach());
    ASSERT_TRUE(AfxEnableControlContainer());
    ASSERT_TRUE(owner.CreateEx(0, nullptr, L"host", WS_POPUP | WS_VISIBLE, 0, 0, 500, 400, nullptr, nullptr));
    RECT r = {-40, 30, 400, 340};
    ASSERT_TRUE(view.Create(nullptr, L"HTML1", WS_CHILD | WS_VISIBLE, r, &owner, 0));
  }
  void TearDown() override { owner.DestroyWindow(); }

  CWnd owner;
  TestView view;
};

TEST_F(HtmlViewTest, CreatesTheBrowserAndNavigatesWithoutWaitingForAPage) {
  ASSERT_NE(nullptr, view.GetBrowser());
  EXPECT_EQ(owner.m_hWnd, ::GetParent(view.m_hWnd));
  view.SetSilent(TRUE);
  EXPECT_TRUE(view.GetSilent());

  std::wstring url = L"file:///" + rvtest::SourcePath("tests/framework/web/page.html");
  for (auto& c : url) if (c == L'\\') c = L'/';
  view.Navigate2(url.c_str());  // returns at once: no engine here, so no page will come
  ASSERT_TRUE(PumpUntil([&] { return !view.before.empty(); }, 5000));
  // Wine reports a file URL as the path it names.
  EXPECT_NE(std::wstring::npos, view.before.front().find(L"page.html")) << view.before.front();

  IDispatch* doc = view.GetHtmlDocument();  // none without an engine; never a crash
  if (doc) doc->Release();
}

TEST_F(HtmlViewTest, HostAnswersFromTheViewsHandlers) {
  IOleObject* ole = nullptr;
  ASSERT_TRUE(SUCCEEDED(view.GetBrowser()->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&ole))));
  IOleClientSite* site = nullptr;
  ASSERT_TRUE(SUCCEEDED(ole->GetClientSite(&site)));
  ole->Release();
  ASSERT_NE(nullptr, site);

  IDocHostUIHandler* ui = nullptr;
  ASSERT_TRUE(SUCCEEDED(site->QueryInterface(IID_IDocHostUIHandler, reinterpret_cast<void**>(&ui))));
  DOCHOSTUIINFO info = {sizeof info};
  EXPECT_EQ(S_OK, ui->GetHostInfo(&info));
  EXPECT_TRUE(info.dwFlags & DOCHOSTUIFLAG_NO3DBORDER);
  EXPECT_EQ(S_FALSE, ui->ShowContextMenu(0, nullptr, nullptr, nullptr));  // the base lets it show

  IOleInPlaceSite* inPlace = nullptr;
  ASSERT_TRUE(SUCCEEDED(ui->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(&inPlace))));
  HWND h = nullptr;
  EXPECT_EQ(S_OK, inPlace->GetWindow(&h));
  EXPECT_EQ(view.m_hWnd, h);
  inPlace->Release();
  ui->Release();
  site->Release();
}

TEST_F(HtmlViewTest, SinkDecodesDocumentCompleteAndAnswersCancel) {
  // Plays the browser's part: the sink that the view advised on its connection point.
  IDispatch* sink = view.Sink();
  ASSERT_NE(nullptr, sink);

  // DocumentComplete(pDisp, URL by reference): the arguments come last first.
  VARIANT url;
  VariantInit(&url);
  V_VT(&url) = VT_BSTR;
  V_BSTR(&url) = SysAllocString(L"file:///Z:/tmp/Lumora/agreement.html");
  VARIANT args[2];
  VariantInit(&args[0]); VariantInit(&args[1]);
  V_VT(&args[0]) = VT_BYREF | VT_VARIANT;
  V_VARIANTREF(&args[0]) = &url;
  V_VT(&args[1]) = VT_DISPATCH;
  V_DISPATCH(&args[1]) = nullptr;
  DISPPARAMS p = {args, nullptr, 2, 0};
  EXPECT_EQ(S_OK, sink->Invoke(DISPID_DOCUMENTCOMPLETE, IID_NULL, 0, DISPATCH_METHOD, &p, nullptr, nullptr, nullptr));
  ASSERT_EQ(1u, view.completed.size());
  EXPECT_EQ(L"file:///Z:/tmp/Lumora/agreement.html", view.completed[0]);

  // BeforeNavigate2(pDisp, URL, Flags, Target, PostData, Headers, Cancel): the view's answer
  // reaches the browser through the Cancel reference.
  view.cancelNavigation = TRUE;
  VARIANT_BOOL cancel = VARIANT_FALSE;
  VARIANT nav[7];
  for (auto& v : nav) VariantInit(&v);
  V_VT(&nav[0]) = VT_BYREF | VT_BOOL;
  V_BOOLREF(&nav[0]) = &cancel;
  V_VT(&nav[5]) = VT_BYREF | VT_VARIANT;
  V_VARIANTREF(&nav[5]) = &url;
  DISPPARAMS np = {nav, nullptr, 7, 0};
  EXPECT_EQ(S_OK, sink->Invoke(DISPID_BEFORENAVIGATE2, IID_NULL, 0, DISPATCH_METHOD, &np, nullptr, nullptr, nullptr));
  EXPECT_EQ(VARIANT_TRUE, cancel);
  EXPECT_EQ(L"file:///Z:/tmp/Lumora/agreement.html", view.before.back());

  VariantClear(&url);
}

TEST_F(HtmlViewTest, DestroyingTheWindowReleasesTheBrowser) {
  HWND h = view.m_hWnd;
  view.Navigate2(L"about:blank");
  EXPECT_TRUE(view.DestroyWindow());
  EXPECT_FALSE(::IsWindow(h));
  EXPECT_EQ(nullptr, view.GetBrowser());
  PumpFor(200);  // late events must find nothing to call
}

}  // namespace
