// The bounds of a page view: the origin of its address as urlmon cracks it (scheme, host and
// port; the default port the same as the explicit one; the host in any case; no user or
// password), about:blank when asked, and the verdict on each kind of navigation.
#include <gtest/gtest.h>

#include <string>

#include "framework/web/NavigationBounds.h"

namespace {

using K = NavigationKind;
using V = NavigationVerdict;

const char* Name(V v) { return v == V::kAllow ? "allowed" : v == V::kCancel ? "cancelled" : "opened as the user"; }

struct Row {
  K kind;
  const wchar_t* url;
  V verdict;
};

void Check(const NavigationBounds& bounds, const Row* rows, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const Row& r = rows[i];
    std::wstring open = L"untouched";
    V v = JudgeNavigation(bounds, r.kind, r.url, &open);
    std::string what = std::string(r.kind == K::kTopLevel ? "top " : r.kind == K::kFrame ? "frame " : "window ") +
                       std::string(r.url, r.url + wcslen(r.url));
    EXPECT_STREQ(Name(r.verdict), Name(v)) << what;
    if (v != V::kOpenAsUser) {
      EXPECT_EQ(L"untouched", open) << what;
    }
  }
}

TEST(NavigationBounds, ThePortalsOriginIsItsSchemeHostAndPortAsUrlmonCracksThem) {
  NavigationBounds portal;
  // The portal's address ends with a blank, as the installer has it.
  ASSERT_TRUE(BoundsOfAddress(L"https://portal.example/gamer/loader.shtml ", true, &portal));
  EXPECT_EQ(L"https", portal.scheme);
  EXPECT_EQ(L"portal.example", portal.host);
  EXPECT_EQ(443u, portal.port);
  const Row rows[] = {
      {K::kTopLevel, L"https://portal.example/gamer/loader.shtml ", V::kAllow},
      {K::kTopLevel, L"https://portal.example/news/2026.shtml?id=3#top", V::kAllow},
      {K::kTopLevel, L"https://PORTAL.Example/gamer/", V::kAllow},
      {K::kTopLevel, L"https://portal.example:443/gamer/", V::kAllow},
      {K::kTopLevel, L"  https://portal.example/gamer/", V::kAllow},
      {K::kTopLevel, L"about:blank", V::kAllow},
      {K::kTopLevel, L"ABOUT:BLANK", V::kAllow},
      // Another port, scheme or host; a user name, which could also hide the host before it.
      {K::kTopLevel, L"https://portal.example:8443/gamer/", V::kOpenAsUser},
      {K::kTopLevel, L"http://portal.example/gamer/", V::kOpenAsUser},
      {K::kTopLevel, L"https://portal.example@evil.example/gamer/", V::kOpenAsUser},
      {K::kTopLevel, L"https://portal.example:443@evil.example/", V::kOpenAsUser},
      {K::kTopLevel, L"https://someone@portal.example/gamer/", V::kOpenAsUser},
      {K::kTopLevel, L"https://portal.example.evil.example/", V::kOpenAsUser},
      {K::kTopLevel, L"https://evilportal.example/", V::kOpenAsUser},
      {K::kTopLevel, L"https://sub.portal.example/", V::kOpenAsUser},
      // No other scheme, and nothing opened for it.
      {K::kTopLevel, L"ftp://portal.example/", V::kCancel},
      {K::kTopLevel, L"file:///C:/Windows/win.ini", V::kCancel},
      {K::kTopLevel, L"javascript:alert(1)", V::kCancel},
      {K::kTopLevel, L"ms-settings:network", V::kCancel},
      {K::kTopLevel, L"res://ieframe.dll/navcancl.htm", V::kCancel},
      {K::kTopLevel, L"about:config", V::kCancel},
      {K::kTopLevel, L"about:blank#x", V::kCancel},
      {K::kTopLevel, L"gamer/loader.shtml", V::kCancel},
      {K::kTopLevel, L"", V::kCancel},
      // Frames: the portal's own pages and about:blank; nothing is opened for another site.
      {K::kFrame, L"https://portal.example/frame.html", V::kAllow},
      {K::kFrame, L"about:blank", V::kAllow},
      {K::kFrame, L"https://ads.example/banner.html", V::kCancel},
      {K::kFrame, L"http://portal.example/frame.html", V::kCancel},
      {K::kFrame, L"javascript:void(0)", V::kCancel},
      // A new window never opens here: its web address opens as the user, even the portal's own.
      {K::kNewWindow, L"https://portal.example/news.shtml", V::kOpenAsUser},
      {K::kNewWindow, L"http://other.example/", V::kOpenAsUser},
      {K::kNewWindow, L"about:blank", V::kCancel},
      {K::kNewWindow, L"file:///C:/Windows/win.ini", V::kCancel},
      {K::kNewWindow, L"", V::kCancel},
  };
  Check(portal, rows, sizeof rows / sizeof rows[0]);

  // What the user's browser is given: the address in urlmon's canonical form, its real host.
  std::wstring open;
  EXPECT_EQ(V::kOpenAsUser, JudgeNavigation(portal, K::kTopLevel, L"  HTTPS://Other.Example:443/page.html", &open));
  EXPECT_EQ(L"https://other.example/page.html", open);
  EXPECT_EQ(V::kOpenAsUser, JudgeNavigation(portal, K::kTopLevel, L"https://portal.example@evil.example/", &open));
  EXPECT_NE(std::wstring::npos, open.find(L"@evil.example/")) << std::string(open.begin(), open.end());
  EXPECT_EQ(V::kCancel, JudgeNavigation(portal, K::kTopLevel, nullptr, &open));
}

TEST(NavigationBounds, PlainHttpHasItsDefaultPortAndNoFrames) {
  NavigationBounds site;
  ASSERT_TRUE(BoundsOfAddress(L"http://site.example:80/", false, &site));
  EXPECT_EQ(80u, site.port);
  const Row rows[] = {
      {K::kTopLevel, L"http://site.example/page", V::kAllow},
      {K::kTopLevel, L"about:blank", V::kCancel},  // not asked for
      {K::kTopLevel, L"https://site.example/page", V::kOpenAsUser},
      {K::kFrame, L"http://site.example/frame", V::kCancel},
  };
  Check(site, rows, sizeof rows / sizeof rows[0]);
}

TEST(NavigationBounds, TheAgreementsSchemeHoldsItsOwnHostOnly) {
  NavigationBounds agreement;
  ASSERT_TRUE(BoundsOfAddress(L"rvassets://agreement/agreement.html", false, &agreement));
  const Row rows[] = {
      {K::kTopLevel, L"rvassets://agreement/agreement.html", V::kAllow},
      {K::kTopLevel, L"RVASSETS://Agreement/style.css", V::kAllow},
      {K::kFrame, L"rvassets://agreement/pop.png", V::kAllow},
      {K::kTopLevel, L"rvassets://other/agreement.html", V::kCancel},
      {K::kTopLevel, L"rvassets://agreement:81/agreement.html", V::kCancel},
      {K::kTopLevel, L"rvassets://x@agreement/agreement.html", V::kCancel},
      {K::kTopLevel, L"about:blank", V::kCancel},
      {K::kTopLevel, L"https://portal.example/reg/xieyi.shtml", V::kOpenAsUser},
      {K::kFrame, L"https://portal.example/reg/xieyi.shtml", V::kCancel},
  };
  Check(agreement, rows, sizeof rows / sizeof rows[0]);
}

TEST(NavigationBounds, AnAddressWithoutAnOriginHoldsNothing) {
  const wchar_t* const addresses[] = {L"", L"not an address", L"about:blank", L"mailto:someone@portal.example",
                                      L"https://someone:secret@portal.example/", L"file:///C:/Windows/"};
  for (const wchar_t* address : addresses) {
    NavigationBounds bounds;
    bounds.scheme = L"left over";
    EXPECT_FALSE(BoundsOfAddress(address, true, &bounds)) << std::string(address, address + wcslen(address));
    EXPECT_TRUE(bounds.scheme.empty());
    EXPECT_EQ(V::kOpenAsUser, JudgeNavigation(bounds, K::kTopLevel, L"https://portal.example/", nullptr));
    EXPECT_EQ(V::kAllow, JudgeNavigation(bounds, K::kTopLevel, L"about:blank", nullptr));  // asked for
  }
  NavigationBounds none;
  EXPECT_FALSE(BoundsOfAddress(nullptr, false, &none));
}

}  // namespace
