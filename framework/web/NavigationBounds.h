// Where a page view may go: the origin of one address (its scheme, host and port), and
// about:blank when asked; and the verdict on each navigation of a view kept within them.
#pragma once
#include <string>

struct NavigationBounds {
  std::wstring scheme, host;  // as urlmon cracks them; an empty scheme: nothing lies within
  unsigned long port = 0;     // the scheme's default port when the address names none
  bool blank = false;         // about:blank lies within too
};

// The bounds of address's origin (its path does not count). False, with bounds that hold
// nothing, when address is no URL with a host, or names a user or password.
bool BoundsOfAddress(const wchar_t* address, bool blank, NavigationBounds* bounds);

enum class NavigationKind {
  kTopLevel,   // the view's own document
  kFrame,      // a frame inside it
  kNewWindow,  // a window the page asks for (always refused: the view has no second window)
};

enum class NavigationVerdict {
  kAllow,
  kCancel,
  kOpenAsUser,  // cancelled, and the address opened in the signed-in user's own browser
};

// The verdict on url, cracked by urlmon as the browser cracks it:
// - within the bounds (the same scheme, host and port, no user or password) or about:blank when
//   the bounds allow it: allowed, except a frame over plain http;
// - another http or https address, at the top or in a new window: opened as the user;
// - anything else (another site in a frame, file:, javascript:, ms-settings:, a URL urlmon cannot
//   crack): cancelled.
// With kOpenAsUser, *openUrl is the address as urlmon canonicalised it, for the user's browser.
NavigationVerdict JudgeNavigation(const NavigationBounds& bounds, NavigationKind kind, const wchar_t* url,
                                  std::wstring* openUrl);
