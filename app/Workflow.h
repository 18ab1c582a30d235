// The installation's worker threads: the record a start hands them, their start and the pause thread.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <memory>
#include <string>

class RavelinDownloaderDlg;

// One per start. The download worker and the part-list worker it starts share it (the last one
// to end frees it); a start that runs no worker frees it at once.
struct DownloadThreadParam {
  std::wstring szUrlBase;    // base of the archive and the parts: domainurl, or sourceip after a failed transfer
  std::wstring szTmpDir;     // the install folder's "tmp_download"
  std::wstring szInstallDir; // the install folder, ending in a backslash
  HWND hWnd = nullptr;       // receives the progress messages
  RavelinDownloaderDlg* pDlg = nullptr;
  int nStopsAtStart = 0;     // the window's count of stops made when this start was made
};

// A worker's body: runs on a thread of its own with one reference to the shared record.
using WorkerProc = unsigned (*)(const std::shared_ptr<DownloadThreadParam>& param);

// Starts proc on a new thread that first waits until hPrevious (the worker of the same kind
// started before, or null) has ended and closes it, so that two workers of a kind never run on
// the same files at once. The thread's handle; null when none started (then hPrevious is closed
// and the reference released at once).
HANDLE StartWorker(WorkerProc proc, std::shared_ptr<DownloadThreadParam> param, HANDLE hPrevious);

// The pause thread's body: raises the engine's stop flags (New_Stop), again while transfers
// that began before the stop are still in the engine, then counts the window's pending stop down
// (argument: the window).
unsigned __stdcall PauseWorker(void* dlg);
