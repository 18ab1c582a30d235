// Entry point of RavelinDownloader.exe: the one application object and the framework's start, on
// the UI thread.
#include "app/App.h"
#include "app/SystemDllSearch.h"

RavelinDownloaderApp theApp;

// The framework's own entry point lies in a library the linker has passed by when the C run-time
// asks for it: this one hands over to the application object the same way.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR cmdLine, int show) {
  RestrictDllSearchToSystem32();  // before anything loads a DLL by name
  return AfxWinMain(instance, previous, cmdLine, show);
}
