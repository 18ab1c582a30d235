// CHtmlView: the WebBrowser control in our container, navigation without waiting for a page,
// the host UI handler, the event sink, teardown, and the hardening of a host that runs with
// administrator rights: our security manager, no new windows, the process's feature controls
// and no option key of the user's.
#include <gtest/gtest.h>

#include <exdispid.h>
#include <urlmon.h>

#include <algorithm>
#include <string>
#include <vector>

#include "browser_events.h"
#include "framework/Afx.h"
#include "message_pump.h"
#include "test_paths.h"

namespace {

class TestView : public CHtmlView {
public:
  std::vector<std::wstring> before, completed, navigated, outside;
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
  void OnNavigateComplete2(LPCWSTR url) override { navigated.push_back(url); }
  void OnOpenOutside(LPCWSTR url) override { outside.push_back(url); }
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

  // The container the view hands its control, as the control sees it (a reference for the caller).
  template <typename T>
  T* Site(REFIID riid) {
    IOleObject* ole = nullptr;
    IOleClientSite* site = nullptr;
    T* out = nullptr;
    if (SUCCEEDED(view.GetBrowser()->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&ole)))) {
      if (SUCCEEDED(ole->GetClientSite(&site)) && site) {
        site->QueryInterface(riid, reinterpret_cast<void**>(&out));
        site->Release();
      }
      ole->Release();
    }
    return out;
  }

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
  IDocHostUIHandler* ui = Site<IDocHostUIHandler>(IID_IDocHostUIHandler);
  ASSERT_NE(nullptr, ui);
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

// --- the hardening of a host that runs with administrator rights.

#ifndef URLACTION_MANAGED_SIGNED  // named as in the Windows SDK; mingw lacks them
#define URLACTION_MANAGED_SIGNED 0x00002001
#define URLACTION_MANAGED_UNSIGNED 0x00002004
#endif

const DWORD kVbscript = 0x140C;  // URLACTION_ALLOW_VBSCRIPT_IE in the Windows SDK
const DWORD kNoAnswer = 0xdeadbeef;  // a policy the manager did not write

// The pages of every zone: the machine's own files, the local network, the portal, our scheme.
const wchar_t* const kZoneUrls[] = {
    L"file:///C:/windows/page.html", L"http://intranet/page.html", L"https://portal.example/gamer/loader.shtml",
    L"rvassets://agreement/agreement.html", L"about:blank",
};

// Gives the system's security manager our site, as MSHTML gives it the document, which passes
// the host's services on.
class SecuritySite final : public IInternetSecurityMgrSite {
public:
  explicit SecuritySite(IServiceProvider* services) : m_services(services) {}
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    if (riid == IID_IServiceProvider) return m_services->QueryInterface(riid, out);
    *out = nullptr;
    if (riid != IID_IUnknown && riid != IID_IInternetSecurityMgrSite) return E_NOINTERFACE;
    *out = this;
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }  // lives on the test's stack
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP GetWindow(HWND* out) override {
    *out = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP EnableModeless(BOOL) override { return S_OK; }

private:
  IServiceProvider* m_services;
};

struct UrlAnswer {
  HRESULT result;
  DWORD policy;
};

UrlAnswer Ask(IInternetSecurityManager* manager, const wchar_t* url, DWORD action) {
  UrlAnswer a = {E_FAIL, kNoAnswer};
  a.result = manager->ProcessUrlAction(url, action, reinterpret_cast<BYTE*>(&a.policy), sizeof a.policy, nullptr, 0,
                                       PUAF_NOUI, 0);
  return a;
}

TEST_F(HtmlViewTest, SecurityManagerDisallowsControlsAndProgramsInEveryZoneAndDefersTheRest) {
  IServiceProvider* services = Site<IServiceProvider>(IID_IServiceProvider);
  ASSERT_NE(nullptr, services);
  IInternetSecurityManager* ours = nullptr;
  ASSERT_EQ(S_OK, services->QueryService(SID_SInternetSecurityManager, IID_IInternetSecurityManager,
                                         reinterpret_cast<void**>(&ours)));
  ASSERT_NE(nullptr, ours);
  // The system's manager as MSHTML uses it: with our site, and without any, to compare.
  IInternetSecurityManager* system = nullptr;
  IInternetSecurityManager* plain = nullptr;
  ASSERT_EQ(S_OK, CoInternetCreateSecurityManager(nullptr, &system, 0));
  ASSERT_EQ(S_OK, CoInternetCreateSecurityManager(nullptr, &plain, 0));
  SecuritySite securitySite(services);
  ASSERT_EQ(S_OK, system->SetSecuritySite(&securitySite));

  const struct { DWORD action; DWORD policy; const char* what; } disallowed[] = {
      {URLACTION_DOWNLOAD_SIGNED_ACTIVEX, URLPOLICY_DISALLOW, "download signed controls"},
      {URLACTION_DOWNLOAD_UNSIGNED_ACTIVEX, URLPOLICY_DISALLOW, "download unsigned controls"},
      {URLACTION_ACTIVEX_RUN, URLPOLICY_DISALLOW, "run controls"},
      {URLACTION_ACTIVEX_OVERRIDE_OBJECT_SAFETY, URLPOLICY_DISALLOW, "initialise controls not marked safe"},
      {URLACTION_ACTIVEX_OVERRIDE_DATA_SAFETY, URLPOLICY_DISALLOW, "controls' unsafe data"},
      {URLACTION_ACTIVEX_OVERRIDE_SCRIPT_SAFETY, URLPOLICY_DISALLOW, "script controls not marked safe"},
      {URLACTION_SCRIPT_OVERRIDE_SAFETY, URLPOLICY_DISALLOW, "initialise and script unsafe controls"},
      {URLACTION_ACTIVEX_CONFIRM_NOOBJECTSAFETY, URLPOLICY_DISALLOW, "controls without object safety"},
      {URLACTION_ACTIVEX_NO_WEBOC_SCRIPT, URLPOLICY_DISALLOW, "script a browser control"},
      {URLACTION_ACTIVEX_OVERRIDE_OPTIN, URLPOLICY_DISALLOW, "controls never used before"},
      {URLACTION_ACTIVEX_SCRIPTLET_RUN, URLPOLICY_DISALLOW, "scriptlets"},
      {URLACTION_SCRIPT_SAFE_ACTIVEX, URLPOLICY_DISALLOW, "script controls marked safe"},
      {URLACTION_SHELL_RTF_OBJECTS_LOAD, URLPOLICY_DISALLOW, "objects in rich text"},
      {URLACTION_ALLOW_AUDIO_VIDEO_PLUGINS, URLPOLICY_DISALLOW, "media plug-ins"},
      {URLACTION_HTML_JAVA_RUN, URLPOLICY_DISALLOW, "Java applets"},
      {URLACTION_SCRIPT_JAVA_USE, URLPOLICY_DISALLOW, "Java from script"},
      {URLACTION_JAVA_PERMISSIONS, URLPOLICY_JAVA_PROHIBIT, "Java's permissions"},
      {URLACTION_BEHAVIOR_RUN, URLPOLICY_DISALLOW, "binary behaviours"},
      {URLACTION_MANAGED_SIGNED, URLPOLICY_DISALLOW, ".NET components, signed"},
      {URLACTION_MANAGED_UNSIGNED, URLPOLICY_DISALLOW, ".NET components, unsigned"},
      {URLACTION_DOTNET_USERCONTROLS, URLPOLICY_DISALLOW, ".NET user controls"},
      {URLACTION_WINDOWS_BROWSER_APPLICATIONS, URLPOLICY_DISALLOW, "browser applications"},
      {URLACTION_LOOSE_XAML, URLPOLICY_DISALLOW, "loose XAML"},
      {URLACTION_XPS_DOCUMENTS, URLPOLICY_DISALLOW, "XPS documents"},
      {URLACTION_SHELL_VERB, URLPOLICY_DISALLOW, "the shell's verbs"},
      {URLACTION_SHELL_WEBVIEW_VERB, URLPOLICY_DISALLOW, "the shell's web view verbs"},
      {URLACTION_SHELL_SHELLEXECUTE, URLPOLICY_DISALLOW, "launching programs and unsafe files"},
      {URLACTION_SHELL_EXECUTE_MODRISK, URLPOLICY_DISALLOW, "launching files of moderate risk"},
      {URLACTION_SHELL_EXECUTE_LOWRISK, URLPOLICY_DISALLOW, "launching files of low risk"},
      {URLACTION_SHELL_INSTALL_DTITEMS, URLPOLICY_DISALLOW, "installing desktop items"},
      {URLACTION_SHELL_FILE_DOWNLOAD, URLPOLICY_DISALLOW, "file downloads"},
      {URLACTION_CHANNEL_SOFTDIST_PERMISSIONS, URLPOLICY_CHANNEL_SOFTDIST_PROHIBIT, "software channels"},
      {URLACTION_FEATURE_ZONE_ELEVATION, URLPOLICY_DISALLOW, "leading into a more trusted zone (file:)"},
      {kVbscript, URLPOLICY_DISALLOW, "VBScript"},
      {URLACTION_CREDENTIALS_USE, URLPOLICY_CREDENTIALS_ANONYMOUS_ONLY, "logon with the user's credentials"},
  };
  // Left to the zones: the pages keep their scripts, styles, frames and cookies.
  const struct { DWORD action; const char* what; } deferred[] = {
      {URLACTION_SCRIPT_RUN, "scripts"},
      {URLACTION_HTML_FONT_DOWNLOAD, "fonts"},
      {URLACTION_HTML_SUBFRAME_NAVIGATE, "frames"},
      {URLACTION_HTML_META_REFRESH, "refresh"},
      {URLACTION_HTML_SUBMIT_FORMS, "forms"},
      {URLACTION_CROSS_DOMAIN_DATA, "data of other domains"},
      {URLACTION_SCRIPT_PASTE, "paste from script"},
      {URLACTION_COOKIES, "cookies"},
      {URLACTION_FEATURE_MIME_SNIFFING, "content sniffing"},
      {URLACTION_SHELL_POPUPMGR, "the pop-up blocker, whose allow is the safe side"},
      {URLACTION_ACTIVEX_TREATASUNTRUSTED, "untrusted controls, whose allow is the safe side"},
  };

  std::vector<DWORD> zones;
  for (const wchar_t* url : kZoneUrls) {
    DWORD zone = URLZONE_INVALID;
    EXPECT_EQ(S_OK, plain->MapUrlToZone(url, &zone, 0)) << url;
    zones.push_back(zone);
    for (const auto& d : disallowed) {
      for (IInternetSecurityManager* m : {ours, system}) {
        UrlAnswer a = Ask(m, url, d.action);
        EXPECT_EQ(S_FALSE, a.result) << d.what << " in zone " << zone << (m == ours ? "" : " through the system");
        EXPECT_EQ(d.policy, a.policy) << d.what << " in zone " << zone << (m == ours ? "" : " through the system");
      }
    }
    for (const auto& d : deferred) {
      UrlAnswer a = Ask(ours, url, d.action);
      EXPECT_EQ(INET_E_DEFAULT_ACTION, a.result) << d.what << " in zone " << zone;
      EXPECT_EQ(kNoAnswer, a.policy) << d.what << " in zone " << zone;
      // The system then answers as it does for a host without a manager of its own.
      UrlAnswer withSite = Ask(system, url, d.action), without = Ask(plain, url, d.action);
      EXPECT_EQ(without.result, withSite.result) << d.what << " in zone " << zone;
      EXPECT_EQ(without.policy, withSite.policy) << d.what << " in zone " << zone;
    }
  }
  // The URLs span the machine's zone and the internet's at least.
  EXPECT_NE(zones.end(), std::find(zones.begin(), zones.end(), DWORD(URLZONE_LOCAL_MACHINE)));
  EXPECT_NE(zones.end(), std::find(zones.begin(), zones.end(), DWORD(URLZONE_INTERNET)));

  // No room for the policy: still no, and nothing written.
  BYTE small[2] = {0x5a, 0x5a};
  EXPECT_EQ(S_FALSE, ours->ProcessUrlAction(kZoneUrls[2], URLACTION_ACTIVEX_RUN, small, sizeof small, nullptr, 0, 0, 0));
  EXPECT_EQ(0x5a, small[0]);
  EXPECT_EQ(S_FALSE, ours->ProcessUrlAction(kZoneUrls[2], URLACTION_ACTIVEX_RUN, nullptr, 0, nullptr, 0, 0, 0));
  // Every other question goes to the system's manager.
  DWORD zone = kNoAnswer;
  EXPECT_EQ(INET_E_DEFAULT_ACTION, ours->MapUrlToZone(kZoneUrls[2], &zone, 0));

  system->SetSecuritySite(nullptr);
  system->Release();
  plain->Release();
  ours->Release();
  services->Release();
}

TEST_F(HtmlViewTest, SiteOffersOurSecurityManagerAndNoOtherService) {
  IServiceProvider* services = Site<IServiceProvider>(IID_IServiceProvider);
  ASSERT_NE(nullptr, services);
  IUnknown* manager = nullptr;
  EXPECT_EQ(S_OK, services->QueryService(SID_SInternetSecurityManager, IID_IUnknown, reinterpret_cast<void**>(&manager)));
  ASSERT_NE(nullptr, manager);
  manager->Release();

  const struct { GUID service; IID riid; const char* what; } refused[] = {
      {SID_SInternetSecurityManager, IID_IInternetSecurityManagerEx, "a manager interface it lacks"},
      {SID_SInternetSecurityManager, IID_IOleObject, "another interface"},
      {SID_SInternetSecurityManagerEx2, IID_IInternetSecurityManagerEx2, "another manager service"},
      {SID_SInternetHostSecurityManager, IID_IInternetHostSecurityManager, "the host security manager"},
      {IID_IWebBrowserApp, IID_IWebBrowser2, "a browser"},
  };
  for (const auto& r : refused) {
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_NOINTERFACE, services->QueryService(r.service, r.riid, &out)) << r.what;
    EXPECT_EQ(nullptr, out) << r.what;
  }
  EXPECT_EQ(E_POINTER, services->QueryService(SID_SInternetSecurityManager, IID_IInternetSecurityManager, nullptr));
  services->Release();
}

TEST_F(HtmlViewTest, OptionKeysAreOursNotTheUsersInternetExplorerKey) {
  IDocHostUIHandler2* ui = Site<IDocHostUIHandler2>(__uuidof(IDocHostUIHandler2));
  ASSERT_NE(nullptr, ui);
  // The option key replaces Internet Explorer's own (HKCU\Software\Microsoft\Internet Explorer);
  // the override key would lay its values over it.
  LPOLESTR option = nullptr, override = nullptr;
  EXPECT_EQ(S_OK, ui->GetOptionKeyPath(&option, 0));
  EXPECT_EQ(S_OK, ui->GetOverrideKeyPath(&override, 0));
  ASSERT_NE(nullptr, option);
  ASSERT_NE(nullptr, override);
  EXPECT_EQ(std::wstring(L"Software\\RavelinDownloader\\Browser"), option);
  EXPECT_EQ(std::wstring(option), override);
  CoTaskMemFree(option);  // the control frees what it is given
  CoTaskMemFree(override);
  ui->Release();
}

TEST_F(HtmlViewTest, NoPageOpensANewWindowEvenAfterTheViewWent) {
  IDispatch* sink = view.Sink();
  ASSERT_NE(nullptr, sink);
  EXPECT_EQ(VARIANT_TRUE, rvtest::FireNewWindow(sink, nullptr));
  EXPECT_EQ(VARIANT_TRUE, rvtest::FireNewWindow(sink, L"https://portal.example/ad.html"));
  EXPECT_TRUE(view.before.empty());  // not a navigation of the view
  PumpFor(100);
  EXPECT_TRUE(view.outside.empty());  // a view without bounds opens nothing elsewhere

  // A late event, once the view is gone, finds the window refused all the same, and a
  // navigation with nothing to judge it cancelled.
  sink->AddRef();
  ASSERT_TRUE(view.DestroyWindow());
  EXPECT_EQ(VARIANT_TRUE, rvtest::FireNewWindow(sink, L"https://portal.example/ad.html"));
  EXPECT_EQ(VARIANT_TRUE, rvtest::FireBeforeNavigate2(sink, nullptr, L"https://portal.example/gamer/"));
  sink->Release();
}

// --- a view kept within bounds: the portal's own site and about:blank.

class BoundedViewTest : public HtmlViewTest {
protected:
  void SetUp() override {
    frame = rvtest::NewFrameBrowser();
    HtmlViewTest::SetUp();
    NavigationBounds bounds;
    ASSERT_TRUE(BoundsOfAddress(L"https://portal.example/gamer/loader.shtml", true, &bounds));
    view.KeepWithin(bounds);
    ASSERT_NE(nullptr, view.Sink());
    ASSERT_EQ(S_OK, view.GetBrowser()->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&top)));
  }
  void TearDown() override {
    if (top) top->Release();
    frame->Release();
    HtmlViewTest::TearDown();
  }
  // What the view opened for the user once its posted work has run (or had the time to).
  std::vector<std::wstring> OpenedAfterTheEvent(bool expectOne) {
    PumpUntil([&] { return !view.outside.empty(); }, expectOne ? 3000 : 150);
    std::vector<std::wstring> opened;
    opened.swap(view.outside);
    return opened;
  }
  IDispatch* frame = nullptr;  // a frame's browser
  IDispatch* top = nullptr;    // the view's own
};

using Opened = std::vector<std::wstring>;

TEST_F(BoundedViewTest, TheDocumentAndItsFramesAreJudgedApartAndAnotherSiteOpensAfterTheEvent) {
  const struct { const char* what; bool topLevel; const wchar_t* url; bool goes; Opened opened; } rows[] = {
      {"its own page", true, L"https://portal.example/news.shtml", true, {}},
      {"another site", true, L"https://other.example/page.html", false, {L"https://other.example/page.html"}},
      {"about:blank", true, L"about:blank", true, {}},
      {"file:", true, L"file:///C:/Windows/win.ini", false, {}},
      {"its own page in a frame", false, L"https://portal.example/frame.html", true, {}},
      {"another site in a frame", false, L"https://other.example/frame.html", false, {}},
  };
  for (const auto& row : rows) {
    size_t heard = view.before.size();
    EXPECT_EQ(row.goes ? VARIANT_FALSE : VARIANT_TRUE,
              rvtest::FireBeforeNavigate2(view.Sink(), row.topLevel ? top : frame, row.url))
        << row.what;
    EXPECT_EQ(heard + (row.goes ? 1 : 0), view.before.size()) << row.what << ": the handler hears of what goes on";
    EXPECT_TRUE(view.outside.empty()) << row.what << ": nothing opens inside the browser's event";
    EXPECT_EQ(row.opened, OpenedAfterTheEvent(!row.opened.empty())) << row.what;
  }
  // An event that names no browser counts as a frame's: nothing is opened for it.
  EXPECT_EQ(VARIANT_TRUE, rvtest::FireBeforeNavigate2(view.Sink(), nullptr, L"https://other.example/x.html"));
  EXPECT_EQ(Opened{}, OpenedAfterTheEvent(false));
}

TEST_F(BoundedViewTest, TheBrowsersOwnNavigationsAreJudgedAsTheTopLevels) {
  // Navigations the control really starts, with its own pDisp.
  view.Navigate2(L"https://other.example/real.html");
  EXPECT_EQ(Opened{L"https://other.example/real.html"}, OpenedAfterTheEvent(true));
  std::wstring own = L"https://portal.example/gamer/loader.shtml";
  view.Navigate2(own.c_str());
  ASSERT_TRUE(PumpUntil([&] { return !view.before.empty(); }, 5000));
  EXPECT_EQ(own, view.before.front());
  EXPECT_EQ(Opened{}, OpenedAfterTheEvent(false));
}

TEST_F(BoundedViewTest, ADocumentRedirectedOutsideGoesForAnEmptyPageAndNothingOpens) {
  rvtest::FireNavigateComplete2(view.Sink(), top, L"https://portal.example/gamer/loader.shtml");
  EXPECT_EQ(Opened{L"https://portal.example/gamer/loader.shtml"}, view.navigated);
  // A server's redirect: no BeforeNavigate2 came for it.
  rvtest::FireNavigateComplete2(view.Sink(), top, L"https://elsewhere.example/landing.html");
  EXPECT_EQ(1u, view.navigated.size()) << "the handlers do not hear of it";
  ASSERT_TRUE(PumpUntil([&] { return !view.before.empty(); }, 5000)) << "the view navigates away";
  EXPECT_EQ(L"about:blank", view.before.back());
  EXPECT_EQ(Opened{}, OpenedAfterTheEvent(false));
}

TEST_F(BoundedViewTest, ANewWindowsWebAddressOpensForTheUserAndNothingElseDoes) {
  const struct { const wchar_t* url; Opened opened; } rows[] = {
      {L"https://portal.example/news.shtml", {L"https://portal.example/news.shtml"}},
      {L"http://other.example/", {L"http://other.example/"}},
      {L"javascript:window.close()", {}},
      {nullptr, {}},  // NewWindow2 names no address
  };
  for (const auto& row : rows) {
    EXPECT_EQ(VARIANT_TRUE, rvtest::FireNewWindow(view.Sink(), row.url));
    EXPECT_EQ(row.opened, OpenedAfterTheEvent(!row.opened.empty())) << (row.url ? "NewWindow3" : "NewWindow2");
  }
  EXPECT_TRUE(view.before.empty());
}

TEST_F(BoundedViewTest, WhatAViewThatWentWouldHaveOpenedStaysUnopened) {
  EXPECT_EQ(VARIANT_TRUE, rvtest::FireBeforeNavigate2(view.Sink(), top, L"https://other.example/late.html"));
  ASSERT_TRUE(view.DestroyWindow());
  EXPECT_EQ(Opened{}, OpenedAfterTheEvent(false));
}

// The process-wide feature controls read back, with values of 0 planted for this program where
// a program of the user can write them (HKCU); a feature set for the process wins over them.
class PlantedFeatureValues {
public:
  explicit PlantedFeatureValues(const std::vector<const wchar_t*>& features) {
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    m_program = wcsrchr(path, L'\\') ? wcsrchr(path, L'\\') + 1 : path;
    for (const wchar_t* f : features) {
      std::wstring key = std::wstring(kFeatureControl) + L"\\" + f;
      DWORD off = 0;
      if (RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), m_program.c_str(), REG_DWORD, &off, sizeof off) == ERROR_SUCCESS)
        m_keys.push_back(key);
    }
  }
  ~PlantedFeatureValues() {
    for (const auto& key : m_keys) RegDeleteKeyValueW(HKEY_CURRENT_USER, key.c_str(), m_program.c_str());
  }
  size_t Count() const { return m_keys.size(); }

private:
  static constexpr const wchar_t* kFeatureControl = L"Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl";
  std::wstring m_program;
  std::vector<std::wstring> m_keys;
};

TEST_F(HtmlViewTest, HardeningFeatureControlsAreOnForTheProcessWhateverHkcuSays) {
  const struct { INTERNETFEATURELIST feature; const wchar_t* name; } hardening[] = {
      {FEATURE_LOCALMACHINE_LOCKDOWN, L"FEATURE_LOCALMACHINE_LOCKDOWN"},
      {FEATURE_RESTRICT_ACTIVEXINSTALL, L"FEATURE_RESTRICT_ACTIVEXINSTALL"},
      {FEATURE_ZONE_ELEVATION, L"FEATURE_ZONE_ELEVATION"},
      {FEATURE_MIME_SNIFFING, L"FEATURE_MIME_SNIFFING"},
      {FEATURE_MIME_HANDLING, L"FEATURE_MIME_HANDLING"},
      {FEATURE_RESTRICT_FILEDOWNLOAD, L"FEATURE_RESTRICT_FILEDOWNLOAD"},
      {FEATURE_SECURITYBAND, L"FEATURE_SECURITYBAND"},
      {FEATURE_BEHAVIORS, L"FEATURE_BEHAVIORS"},
      {FEATURE_OBJECT_CACHING, L"FEATURE_OBJECT_CACHING"},
      {FEATURE_WINDOW_RESTRICTIONS, L"FEATURE_WINDOW_RESTRICTIONS"},
      {FEATURE_WEBOC_POPUPMANAGEMENT, L"FEATURE_WEBOC_POPUPMANAGEMENT"},
      {FEATURE_SAFE_BINDTOOBJECT, L"FEATURE_SAFE_BINDTOOBJECT"},
      {FEATURE_UNC_SAVEDFILECHECK, L"FEATURE_UNC_SAVEDFILECHECK"},
      {FEATURE_DISABLE_MK_PROTOCOL, L"FEATURE_DISABLE_MK_PROTOCOL"},
      {FEATURE_DISABLE_TELNET_PROTOCOL, L"FEATURE_DISABLE_TELNET_PROTOCOL"},
  };
  std::vector<const wchar_t*> names;
  for (const auto& h : hardening) names.push_back(h.name);
  PlantedFeatureValues planted(names);
  ASSERT_EQ(names.size(), planted.Count());

  for (const auto& h : hardening)
    EXPECT_EQ(S_OK, CoInternetIsFeatureEnabled(h.feature, GET_FEATURE_FROM_PROCESS)) << h.name;
  // What the pages need stays as it was: jQuery's requests.
  EXPECT_EQ(S_OK, CoInternetIsFeatureEnabled(FEATURE_XMLHTTP, GET_FEATURE_FROM_PROCESS));
}

}  // namespace
