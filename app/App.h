// RavelinDownloaderApp: the application object: start-up and the skinned message boxes.
#pragma once
#include <string>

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

// The web assets of the agreement page, written into a folder made for this run under the
// temporary asset folder (MakeFreshAssetFolder) after the folders of ended runs were removed;
// true when every one was written.
bool WriteWebAssets();
// The agreement page the last WriteWebAssets wrote; empty when it wrote none, so that no page
// this run did not write is ever shown.
std::wstring AgreementPagePath();
// The single-instance mutex "RavelinDownloader"; false when another instance holds it.
bool TakeSingleInstanceMutex();
