// Opening a web page or starting a program as the signed-in user: the desktop shell's process
// starts it, so it never runs with this process's token, which is elevated. UI thread (any thread that may use COM).
#pragma once

#include <atomic>

// Who opened a page.
enum class PageOpener {
  kDesktopShell,  // the desktop shell's own process, with the signed-in user's token
  kThisProcess,   // this process, which is not elevated
  kNobody,        // the desktop shell did not answer and this process is elevated
};

// Opens url with the verb "open" through the desktop shell whenever it answers, elevated or not.
// Without it, a process that is not elevated opens the page itself (ShellExecuteW); an elevated
// one opens nothing: a page opened with its token would run the browser, and whatever the user's
// own registry names for the URL's class, as administrator. Initialises COM for its call when the
// thread has not. Says who was asked to open it (whether the page then opened is not known here).
PageOpener OpenUrlAsUser(const wchar_t* url);

// Starts a program as the signed-in user: the desktop shell's process opens it (verb "open", no
// arguments) with `folder` as its current folder, so it never gets this process's token. Without
// the desktop shell nothing starts, elevated or not. True when the shell took the request (it
// starts the program on its own; whether the program then ran is not known here).
bool StartProgramAsUser(const wchar_t* program, const wchar_t* folder);

// Receives one line per page or program: who was asked to open it and how that ended (no URL or
// path). Null while nobody listens; the test product traces the lines.
typedef void (*ShellOpenObserver)(const char* line);
inline std::atomic<ShellOpenObserver> g_shellOpenObserver{nullptr};

// Test seam: what the tests pretend; the product installs none, so that it costs one load.
struct ShellOpenPretence {
  enum Elevation { kAsTheTokenSays, kElevated, kNotElevated };
  bool noDesktopShell;  // the desktop shell is not asked, as if it did not answer
  Elevation elevation;  // this process's elevation
};
inline std::atomic<const ShellOpenPretence*> g_shellOpenPretence{nullptr};
