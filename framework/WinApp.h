// CWinApp: the one application object, its start (InitInstance) and its message boxes.
#pragma once
#include "framework/String.h"
#include "framework/Wnd.h"

class CWinApp {
public:
  // The program defines exactly one global object of a CWinApp subclass; constructing it makes
  // it the application that AfxGetApp returns.
  explicit CWinApp(LPCWSTR appName = nullptr);
  virtual ~CWinApp();
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  // Called once by AfxWinMain on the UI thread. FALSE ends the program at once; otherwise Run
  // runs the message loop while there is a main window.
  virtual BOOL InitInstance() { return TRUE; }
  virtual int ExitInstance() { return m_nExitCode; }
  virtual int Run();
  // The last filter of the pre-translate walk.
  virtual BOOL PreTranslateMessage(MSG* pMsg) { (void)pMsg; return FALSE; }
  // Every AfxMessageBox arrives here; the default shows the system message box.
  virtual int DoMessageBox(LPCWSTR prompt, UINT type, UINT helpId);

  // Remembered only: settings of this program live in its own files and registry keys.
  void SetRegistryKey(LPCWSTR key) { m_strRegistryKey = key; m_pszRegistryKey = m_strRegistryKey.GetString(); }

  CWnd* m_pMainWnd = nullptr;
  HINSTANCE m_hInstance = nullptr;
  LPCWSTR m_pszAppName = nullptr;
  LPCWSTR m_pszRegistryKey = nullptr;
  int m_nExitCode = 0;

private:
  CString m_strAppName;
  CString m_strRegistryKey;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();
// The module whose resources the framework loads (dialog templates); the executable by default.
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE module);
// Routed to the application's DoMessageBox (the system box when there is no application).
int AfxMessageBox(LPCWSTR text, UINT type = MB_OK, UINT helpId = 0);
// Initialises OLE on the calling thread (once), which the WebBrowser control needs.
BOOL AfxEnableControlContainer();
// The program's start: makes this thread the UI thread, then InitInstance, Run, ExitInstance.
// The framework's wWinMain calls it.
int AfxWinMain(HINSTANCE instance, HINSTANCE, LPWSTR cmdLine, int show);
