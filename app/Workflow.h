// The installation's worker threads: the record a start hands them and their procedures.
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
};

// The argument of one worker thread (the thread deletes it).
struct WorkerStart {
  std::shared_ptr<DownloadThreadParam> param;  // one reference to the shared record
  // The worker of the same kind started before this one: the new one waits until it has ended,
  // so that two workers never run on the same files. Closed by the thread that waited.
  HANDLE hPrevious = nullptr;
};

// Starts proc on a new WorkerStart; the handle of the thread, null when none started (then the
// argument is freed and hPrevious closed).
HANDLE StartWorker(unsigned(__stdcall* proc)(void*), std::shared_ptr<DownloadThreadParam> param,
                   HANDLE hPrevious);

// The thread procedures (for _beginthreadex); the argument is a WorkerStart*.
unsigned __stdcall DownloadWorker(void* arg);
unsigned __stdcall PartListWorker(void* arg);
// Raises the engine's stop flags (New_Stop) on its own thread; argument: the window.
unsigned __stdcall PauseWorker(void* dlg);

// The version text of a "version.dat" body: CR LF pairs removed; empty unless it is 1 to 64
// letters, digits, '.', '-' or '_' (it becomes part of every URL).
std::wstring ParseVersionText(const char* body, int length);
