// Opening a web page or starting a program through the desktop shell's process (see ShellOpen.h).
#include "helpers/ShellOpen.h"

#include <winsock2.h>
#include <windows.h>
#include <exdisp.h>
#include <oleauto.h>
#include <servprov.h>
#include <shellapi.h>
#include <shldisp.h>
#include <shlguid.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cstdarg>
#include <cstdio>

namespace {

// One interface pointer, released when it goes.
template <class T>
struct Held {
  Held() = default;
  ~Held() {
    if (p) p->Release();
  }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  T* operator->() const { return p; }
  void** Out() { return reinterpret_cast<void**>(&p); }
  T* p = nullptr;
};

// COM on the calling thread for the length of a call; the UI thread has it already (the page
// views need OLE), and then this only counts one more use.
struct ComOnThread {
  ComOnThread() : hr(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComOnThread() {
    if (SUCCEEDED(hr)) CoUninitialize();
  }
  ComOnThread(const ComOnThread&) = delete;
  ComOnThread& operator=(const ComOnThread&) = delete;
  HRESULT hr;
};

void Tell(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Tell(const char* format, ...) {
  ShellOpenObserver observer = g_shellOpenObserver.load();
  if (!observer) return;
  char line[200];
  va_list args;
  va_start(args, format);
  int n = vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (n >= 0) observer(line);
}

// Whether a call succeeded and gave its interface (read once the call has returned: the holder is
// taken by reference).
template <class T>
bool Got(HRESULT hr, const Held<T>& held) {
  return SUCCEEDED(hr) && held.p;
}

// The IShellDispatch2 of the desktop's folder view: an object of the desktop shell's process,
// whose ShellExecute starts programs there. False when the shell does not answer (no Explorer,
// another shell, a service's desktop).
bool DesktopShellDispatch(Held<IShellDispatch2>& dispatch) {
  // A local server only: an in-process ShellWindows would start the program here after all.
  Held<IShellWindows> windows;
  if (!Got(CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER, IID_IShellWindows, windows.Out()),
           windows))
    return false;
  VARIANT desktop, root;
  VariantInit(&desktop);
  V_VT(&desktop) = VT_I4;
  V_I4(&desktop) = CSIDL_DESKTOP;
  VariantInit(&root);
  LONG window = 0;
  Held<IDispatch> found;
  // S_FALSE, with nothing, when no window matches.
  if (windows->FindWindowSW(&desktop, &root, SWC_DESKTOP, &window, SWFO_NEEDDISPATCH, &found.p) != S_OK || !found.p)
    return false;
  Held<IServiceProvider> services;
  Held<IShellBrowser> browser;
  Held<IShellView> view;
  Held<IDispatch> background;
  Held<IShellFolderViewDual> folderView;
  Held<IDispatch> application;
  return Got(found->QueryInterface(IID_IServiceProvider, services.Out()), services) &&
         Got(services->QueryService(SID_STopLevelBrowser, IID_IShellBrowser, browser.Out()), browser) &&
         Got(browser->QueryActiveShellView(&view.p), view) &&
         Got(view->GetItemObject(SVGIO_BACKGROUND, IID_IDispatch, background.Out()), background) &&
         Got(background->QueryInterface(IID_IShellFolderViewDual, folderView.Out()), folderView) &&
         Got(folderView->get_Application(&application.p), application) &&
         Got(application->QueryInterface(IID_IShellDispatch2, dispatch.Out()), dispatch);
}

VARIANT Text(BSTR text) {
  VARIANT v;
  VariantInit(&v);
  V_VT(&v) = VT_BSTR;
  V_BSTR(&v) = text;
  return v;
}

// The shell's ShellExecute(file, "", folder, "open", SW_SHOWNORMAL); an empty folder leaves the
// shell's choice. S_OK when the shell started it: Wine's shell answers S_FALSE when its own
// ShellExecuteW failed.
HRESULT OpenThroughShell(IShellDispatch2* shell, const wchar_t* file, const wchar_t* folder) {
  BSTR name = SysAllocString(file), none = SysAllocString(L""), where = SysAllocString(folder),
       verb = SysAllocString(L"open");
  HRESULT hr = E_OUTOFMEMORY;
  if (name && none && where && verb) {
    VARIANT show;
    VariantInit(&show);
    V_VT(&show) = VT_I4;
    V_I4(&show) = SW_SHOWNORMAL;
    hr = shell->ShellExecute(name, Text(none), Text(where), Text(verb), show);
  }
  SysFreeString(name);
  SysFreeString(none);
  SysFreeString(where);
  SysFreeString(verb);
  return hr;
}

// The desktop shell to ask, unless the tests pretend there is none.
bool AskableShell(Held<IShellDispatch2>& shell) {
  const ShellOpenPretence* pretence = g_shellOpenPretence.load();
  return !(pretence && pretence->noDesktopShell) && DesktopShellDispatch(shell);
}

// Whether this process's token is elevated; a token that cannot say (no such query before
// Windows Vista) counts as elevated, so that nothing opens with it.
bool IsElevated() {
  const ShellOpenPretence* pretence = g_shellOpenPretence.load();
  if (pretence && pretence->elevation != ShellOpenPretence::kAsTheTokenSays)
    return pretence->elevation == ShellOpenPretence::kElevated;
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return true;
  TOKEN_ELEVATION elevation = {};
  DWORD size = 0;
  BOOL known = GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size);
  CloseHandle(token);
  return !known || elevation.TokenIsElevated != 0;
}

}  // namespace

PageOpener OpenUrlAsUser(const wchar_t* url) {
  ComOnThread com;  // ShellExecuteW wants it too
  Held<IShellDispatch2> shell;
  if (AskableShell(shell)) {
    HRESULT hr = OpenThroughShell(shell.p, url, L"");
    if (hr == S_OK)
      Tell("page opened by the desktop shell");
    else
      Tell("page: the desktop shell could not open it (0x%08lx)", static_cast<unsigned long>(hr));
    return PageOpener::kDesktopShell;
  }
  if (IsElevated()) {
    Tell("page not opened: the desktop shell did not answer and this process is elevated");
    return PageOpener::kNobody;
  }
  INT_PTR result = reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", url, nullptr, nullptr, SW_SHOW));
  if (result > 32)
    Tell("page opened by this process, which is not elevated");
  else
    Tell("page: this process could not open it (%d)", static_cast<int>(result));
  return PageOpener::kThisProcess;
}

bool StartProgramAsUser(const wchar_t* program, const wchar_t* folder) {
  ComOnThread com;
  Held<IShellDispatch2> shell;
  if (!AskableShell(shell)) {
    Tell("program not started: the desktop shell did not answer");
    return false;
  }
  HRESULT hr = OpenThroughShell(shell.p, program, folder);
  if (hr != S_OK) {
    Tell("program: the desktop shell could not start it (0x%08lx)", static_cast<unsigned long>(hr));
    return false;
  }
  Tell("program started by the desktop shell");
  return true;
}
