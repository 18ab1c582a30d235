// RavelinDownloaderApp: the application object: start-up and the skinned message boxes.
#pragma once
#include "framework/WinApp.h"
#include "uikit/DlgMessageBox.h"

class RavelinDownloaderApp : public CWinApp {
public:
  RavelinDownloaderApp();

  BOOL InitInstance() override;
  // Every AfxMessageBox: the skinned box centred on the frame. 1 confirmed, 2 cancelled.
  int DoMessageBox(LPCWSTR prompt, UINT type, UINT helpId) override;

  CDlgMessageBox* m_pOpenMsgBox = nullptr;  // the box being shown; not owned
};

// The single-instance mutex "RavelinDownloader"; false when another instance holds it.
bool TakeSingleInstanceMutex();
