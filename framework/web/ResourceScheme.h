// A URL scheme of this process's own whose files are resources of the executable, read in place
// from its image: a page view running with our rights reads its page, style, scripts and
// pictures from nowhere another program can change. Its URLs are hierarchical,
// "<scheme>://<host>/<name>", so that a page's relative links reach the files beside it.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <cstddef>

// One file of the scheme.
struct SchemeFile {
  const wchar_t* name;  // its URL's path below the host: "style.css"
  WORD id;              // the resource: integer id and type
  const wchar_t* type;
  const wchar_t* mime;  // what it is reported as: "text/css"
};

// The scheme, its one host and its files. Everything it points at lives as long as the process.
struct ResourceScheme {
  const wchar_t* scheme;  // lower case (urlmon lowers it): "rvassets"
  const wchar_t* host;    // lower case likewise: "agreement"
  const SchemeFile* files;
  size_t count;
};

// Serves the scheme to every URL binding of the process (the WebBrowser control's too) until it
// ends: urlmon asks a handler registered this way before any the system knows. Call it on a
// thread where COM is initialised (the UI thread), before a view navigates there. False when
// urlmon refuses it.
bool RegisterResourceScheme(const ResourceScheme& scheme);
