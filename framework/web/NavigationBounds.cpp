// The navigation bounds of a page view: URLs cracked by urlmon (CreateUri), never compared as
// text, so that "https://portal.example@evil.example/" has the host the browser will reach.
#include "framework/web/NavigationBounds.h"

#include <winsock2.h>
#include <windows.h>
#include <urlmon.h>

#include <cwchar>

namespace {

// What of a URL decides where it leads.
struct CrackedUrl {
  std::wstring scheme, host, absolute;
  unsigned long port = 0;
  bool userInfo = false;  // a user or password, even an empty one
};

std::wstring Take(BSTR text) {
  std::wstring value = text ? std::wstring(text, SysStringLen(text)) : std::wstring();
  SysFreeString(text);
  return value;
}

bool Crack(const wchar_t* url, CrackedUrl* cracked) {
  IUri* uri = nullptr;
  // urlmon's default flags, the browser's: canonical form, unknown schemes cracked, blanks around
  // the address dropped.
  if (!url || FAILED(CreateUri(url, 0, 0, &uri)) || !uri) return false;
  BSTR scheme = nullptr, host = nullptr, absolute = nullptr;
  DWORD port = 0, properties = 0;
  bool ok = SUCCEEDED(uri->GetSchemeName(&scheme)) && SUCCEEDED(uri->GetHost(&host)) &&
            SUCCEEDED(uri->GetAbsoluteUri(&absolute)) && SUCCEEDED(uri->GetProperties(&properties));
  if (ok && uri->GetPort(&port) != S_OK) port = 0;
  uri->Release();
  cracked->scheme = Take(scheme);
  cracked->host = Take(host);
  cracked->absolute = Take(absolute);
  cracked->port = port;
  cracked->userInfo = (properties & Uri_HAS_USER_INFO) != 0;
  return ok && !cracked->scheme.empty();
}

bool IsBlank(const wchar_t* url) { return url && _wcsicmp(url, L"about:blank") == 0; }

bool Within(const NavigationBounds& bounds, const CrackedUrl& url) {
  return !bounds.scheme.empty() && !url.userInfo && !url.host.empty() &&
         _wcsicmp(url.scheme.c_str(), bounds.scheme.c_str()) == 0 &&
         _wcsicmp(url.host.c_str(), bounds.host.c_str()) == 0 && url.port == bounds.port;
}

bool IsWeb(const CrackedUrl& url) {
  return !url.host.empty() && (_wcsicmp(url.scheme.c_str(), L"https") == 0 || _wcsicmp(url.scheme.c_str(), L"http") == 0);
}

}  // namespace

bool BoundsOfAddress(const wchar_t* address, bool blank, NavigationBounds* bounds) {
  *bounds = NavigationBounds();
  bounds->blank = blank;
  CrackedUrl cracked;
  if (!Crack(address, &cracked) || cracked.host.empty() || cracked.userInfo) return false;
  bounds->scheme = cracked.scheme;
  bounds->host = cracked.host;
  bounds->port = cracked.port;
  return true;
}

NavigationVerdict JudgeNavigation(const NavigationBounds& bounds, NavigationKind kind, const wchar_t* url,
                                  std::wstring* openUrl) {
  CrackedUrl cracked;
  bool known = Crack(url, &cracked);
  if (kind != NavigationKind::kNewWindow) {
    // A frame never loads over plain http, where anyone on the way could change it.
    bool allowed = (bounds.blank && IsBlank(url)) ||
                   (known && Within(bounds, cracked) &&
                    (kind == NavigationKind::kTopLevel || _wcsicmp(cracked.scheme.c_str(), L"http") != 0));
    if (allowed) return NavigationVerdict::kAllow;
    // A frame's address is not the user's choice: an advertisement would open windows.
    if (kind == NavigationKind::kFrame) return NavigationVerdict::kCancel;
  }
  if (!known || !IsWeb(cracked)) return NavigationVerdict::kCancel;
  if (openUrl) *openUrl = cracked.absolute;
  return NavigationVerdict::kOpenAsUser;
}
