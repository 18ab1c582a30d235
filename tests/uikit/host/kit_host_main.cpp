// The widget kit's test host as a program of its own, for a person to look at and click through:
// build/harness/wine-run build/tests/uikit/uikit_host.exe
#include "KitHost.h"
#include "framework/WinApp.h"
#include "uikit_test_support.h"

class KitHostApp : public CWinApp {
public:
  KitHostApp() : CWinApp(L"UikitHost") {}
  BOOL InitInstance() override {
    AfxEnableControlContainer();
    uitest::LoadSkinGlobals();  // GDI+ and the two skin images, as the installer starts
    KitHostFrame frame;
    m_pMainWnd = &frame;
    frame.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
  }
};

KitHostApp theApp;

// The framework's entry point sits in a library that the linker has passed by when the C
// run-time asks for it: this one hands over to the application object the same way.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR cmdLine, int show) {
  return AfxWinMain(instance, previous, cmdLine, show);
}
