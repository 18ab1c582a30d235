// CWinApp: the application registry, its run loop and the message-box route.
#include "framework/WinApp.h"

#include <ole2.h>

#include "framework/UiThread.h"

namespace {
// Holds the application registered by the most recent constructor. It is cleared only when that
// same object is destroyed.
CWinApp* g_app = nullptr;
// A null value means the executable's own module.
HINSTANCE g_resources = nullptr;
}  // namespace

CWinApp::CWinApp(LPCWSTR appName) {
  g_app = this;
  m_hInstance = GetModuleHandleW(nullptr);
  if (appName) {
    m_strAppName = appName;
  } else {
    wchar_t path[MAX_PATH] = L"";
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    CString name(path);
    // For a path ending in Tool.exe, Mid keeps Tool.exe, the dot is at 4 and the name is Tool. The
    // dot > 0 test keeps a name like .cfg whole.
    name = name.Mid(name.ReverseFind(L'\\') + 1);
    int dot = name.ReverseFind(L'.');
    m_strAppName = dot > 0 ? name.Left(dot) : name;
  }
  // Points into m_strAppName, so it is valid while this object lives.
  m_pszAppName = m_strAppName.GetString();
}

CWinApp::~CWinApp() {
  if (g_app == this) g_app = nullptr;
}

// Run returns ExitInstance's value, which is m_nExitCode by default, as the program's result.
int CWinApp::Run() {
  // A program whose InitInstance made no main window has nothing to wait for.
  while (m_pMainWnd && m_pMainWnd->m_hWnd) {
    if (!AfxPumpMessage()) break;
  }
  return ExitInstance();
}

int CWinApp::DoMessageBox(LPCWSTR prompt, UINT type, UINT) {
  // The main window, when it has a handle, owns the box, so the box is modal to it.
  HWND owner = m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr;
  return ::MessageBoxW(owner, prompt, m_pszAppName, type);
}

CWinApp* AfxGetApp() { return g_app; }

CWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }

HINSTANCE AfxGetInstanceHandle() { return g_app ? g_app->m_hInstance : GetModuleHandleW(nullptr); }

HINSTANCE AfxGetResourceHandle() { return g_resources ? g_resources : GetModuleHandleW(nullptr); }

void AfxSetResourceHandle(HINSTANCE module) { g_resources = module; }

int AfxMessageBox(LPCWSTR text, UINT type, UINT helpId) {
  if (g_app) return g_app->DoMessageBox(text, type, helpId);
  return ::MessageBoxW(nullptr, text, L"", type);
}

BOOL AfxEnableControlContainer() {
  // The flag is per thread because OLE is initialised per thread. A failed call is tried again on
  // the next call.
  thread_local bool done = false;
  if (!done) done = SUCCEEDED(OleInitialize(nullptr));
  return done;
}

int AfxWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
  CWinApp* app = AfxGetApp();
  if (!app) return -1;
  app->m_hInstance = instance;
  // The result of Attach is not checked, so InitInstance runs either way. A FALSE from
  // InitInstance skips Run but still calls ExitInstance.
  CUiThread::Attach();
  if (!app->InitInstance()) return app->ExitInstance();
  return app->Run();
}
