// Plays the WebBrowser control's part for a page view's event sink (DWebBrowserEvents2), with the
// arguments as the control passes them (last first, strings and answers by reference), and a
// frame's browser: under Wine the control loads no document, so no frame or new window comes.
#pragma once
#include <winsock2.h>
#include <windows.h>
#include <exdisp.h>
#include <oaidl.h>

#include <string>

namespace rvtest {

// BeforeNavigate2(pDisp, URL, Flags, TargetFrameName, PostData, Headers, Cancel); the Cancel
// answer. frame is the browser of the document navigating (the view's own for its top level).
VARIANT_BOOL FireBeforeNavigate2(IDispatch* sink, IDispatch* frame, const wchar_t* url);
// NavigateComplete2(pDisp, URL).
void FireNavigateComplete2(IDispatch* sink, IDispatch* frame, const wchar_t* url);
// NewWindow2(ppDisp, Cancel) (url null) or NewWindow3(ppDisp, Cancel, Flags, Context, URL) as a
// click of the user's makes it; the Cancel answer. No window may come back.
VARIANT_BOOL FireNewWindow(IDispatch* sink, const wchar_t* url);

// The browser of a frame: an object of its own, which is not the view's browser. One reference
// for the caller.
IDispatch* NewFrameBrowser();

// The URL the browser holds now ("" before it has one).
std::wstring LocationOf(IWebBrowser2* browser);

}  // namespace rvtest
