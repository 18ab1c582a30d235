// A stand-in for the document the WebBrowser control would load (Wine has no HTML engine): an
// IHTMLDocument2 with a body and its style that record the settings made on them and count the
// references handed out.
#pragma once
#include <winsock2.h>
#include <windows.h>
#include <oaidl.h>

#include <string>

struct FakePage {
  // References held on each object beyond its creation (the document's creator holds one).
  LONG documentRefs = 1, bodyRefs = 0, bodyElementRefs = 0, styleRefs = 0;
  std::wstring charset, scroll, overflow, border;
  bool bodyFails = false;      // get_body answers E_FAIL
  bool noBodyElement = false;  // the body does not offer IHTMLBodyElement
};

// A new document for page, with its one reference; the caller releases it.
IDispatch* NewFakeDocument(FakePage* page);
