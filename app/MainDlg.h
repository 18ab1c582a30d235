// RavelinDownloaderDlg: the installer's main window, the colour-keyed companion of the frame.
// It owns the controls, the configuration, the installation's shared state and its reports.
#pragma once
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/AgreeDlg.h"
#include "app/DeCompressProgress.h"
#include "app/DownloadProgress.h"
#include "app/ReportBody.h"
#include "app/ExtractDisplay.h"
#include "app/ExtractionOutcome.h"
#include "app/FileHashCache.h"
#include "app/FileVerifier.h"
#include "app/FinishOnce.h"
#include "app/FreeSpaceGuard.h"
#include "app/PartRecord.h"
#include "app/SectionReads.h"
#include "app/Workflow.h"
#include "framework/Afx.h"
#include "uikit/BmpProgCtrl.h"
#include "uikit/CheckButton.h"
#include "uikit/GifControl.h"
#include "uikit/HtmlCtrl.h"
#include "uikit/HyperButton.h"
#include "uikit/StandardDialog.h"
#include "uikit/TButton.h"
#include "uikit/XStatic.h"

class RavelinDownloaderDlg;

// The parameter of one report thread: the window and the event type it was started with. Each
// report has its own (the thread frees it), so a later start never changes an earlier report.
struct ReportRequest {
  RavelinDownloaderDlg* pDlg;
  int nType;
  CString errorType;  // an error report's own type (the section may hold a later one)
};

// The thread procedure of a report: sends the event with the values of its status section.
unsigned __stdcall ReportThread(void* request);
// Test seam: called by a report thread with its type just before it reads its status section,
// so that a test can hold some reads back; null in the product.
extern std::atomic<void (*)(int type)> g_beforeSectionRead;

// Thread rule: the controls, timers and windows are touched on the UI thread only. A worker
// hands a window operation over with PostToUi; the actions run in posting order. Values that
// workers and the UI thread share are atomics, or reached through the locked accessors below.
// A thread must never wait for the UI thread while the UI thread may wait for it (the play
// command waits for its report thread, so a report thread posts nothing and sends nothing).
// Each group of operations below names the file that holds it and the thread it runs on.
class RavelinDownloaderDlg : public CStandardDialog {
public:
  explicit RavelinDownloaderDlg(CWnd* parent);
  ~RavelinDownloaderDlg() override;

  // Phases of the installation (m_nPhase).
  enum { kPhaseSetup = 0, kPhaseRunning = 1, kPhasePaused = 2, kPhaseFailed = 4, kPhaseReady = 5 };
  static const UINT_PTR kSpinnerTimer = 8899;

  // ---- start-up (OnInitDialog, in this order; MainDlg.cpp, Config.cpp, MainDlgLayout.cpp) ----
  // UI thread.
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  // Reads the embedded INI in memory (no copy on disk); TRUE when every required key was found.
  // A value too long for its buffer is an error too.
  BOOL LoadConfig();
  BOOL LoadConfigText(const char* iniText);
  // g_szDefaultInstallPath = best drive + configured path. Always false (nobody reads it).
  bool GetDefaultInstallPath();
  int LayoutControls();
  // A label's text, also as its window text so that tools reading windows see what it shows.
  static void SetLabelText(CXStatic& label, const CString& text);
  // The extraction bar's position and its copy that other threads read.
  void SetExtractPos(int percent);

  // ---- status file (StatusFile.cpp; any thread) ----
  // g_szStatusFile; nothing happens while its path is empty.
  static bool CreateStatusFile();
  static bool WriteStatusSection(int type, const CString& version, int downloadPercent,
                                 int extractPercent, int speedKBs, const CString& time,
                                 const CString& errorType);
  static bool ReadStatusSection(int type, CString& version, CString& downloaded,
                                CString& extracted, CString& speed, CString& time,
                                CString& errorType);
  // The status write of a workflow step: the window's current version, percentages, average
  // speed and the time since g_dwStartTick.
  void WriteStatus(int type, const CString& errorType = CString());

  // ---- event reports (MainDlgReports.cpp; any thread unless said otherwise) ----
  // Starts ReportThread for the type and closes its handle; false when no thread started.
  bool StartReport(int type);
  // An error report that carries its own error type, whatever the section holds when it is read.
  bool StartErrorReport(const CString& errorType);
  // The "Error" status with its type (ErrorCodes.h) and the "DL_Error" report.
  void ReportError(const wchar_t* errorType);
  // Starts it and waits until it has ended (the play command), pumping the UI thread's
  // messages meanwhile so that the window paints and answers; the window's commands are ignored
  // until the wait ends. UI thread only.
  bool StartReportAndWait(int type);
  // UI thread: the thread waits (for Play's report, for the finish's stop) while it pumps its
  // messages; the window's commands are ignored meanwhile.
  bool m_bUiWaiting = false;
  // The body of a thread report from the type's status section (defaults where empty).
  // errorType, when given, is the error report's own (the section may hold a later one by then).
  // On the report thread.
  std::string FillEventValues(int type, const CString& errorType = CString());
  // A report sent on the calling thread with values of its own (start-up, hash timings).
  void ReportEventSync(int type, DWORD startTick);
  CString GetChannelId() const { return m_strChannelId; }
  const EventService& GetEventService() const { return m_eventService; }

  // ---- hand-off and shared values (MainDlgShared.cpp; any thread) ----
  // Runs action on the UI thread after the actions posted before it, while this window exists;
  // false when it could not be queued.
  bool PostToUi(std::function<void(RavelinDownloaderDlg&)> action);
  CString GetVersion() const;
  void SetVersion(const CString& version);
  // The download, the extraction and the checks have all succeeded: from then on no worker
  // starts, pauses or restarts, and the window goes to ready to play.
  bool InstallComplete() const { return m_bComplete; }
  // Whether a stop (a pause, the free-space box) was made after p's start, or the installation
  // is complete: the start's workers then make no transfer, send no error and restart nothing;
  // they end, and what they found done stays done.
  bool Overtaken(const DownloadThreadParam& p) const { return OvertakenSince(p.nStopsAtStart); }
  bool OvertakenSince(int stopsAtStart) const { return InstallComplete() || m_nStopsMade != stopsAtStart; }
  // A window step of p's start that follows a failure (its reports, pause, restart, paused look
  // or box), handed to the UI thread: it runs there only if the start is still not overtaken
  // then. A stop is made on the UI thread, so one made after the worker's own look, before the
  // step runs, still wins. The workflow moment "failed" comes first. False when not queued.
  bool PostUnlessOvertaken(const DownloadThreadParam& p, const char* step,
                           std::function<void(RavelinDownloaderDlg&)> action);

  // ---- commands (MainDlgCommands.cpp; UI thread) ----
  void OnCloseButton();
  void OnMinimizeButton();
  void OnAgreementLink();
  void OnAgreeCheck();
  void OnBrowse2();
  void OnBrowse();

  // ---- the installation (MainDlgInstall.cpp; UI thread) ----
  void OnInstall();
  // The one way an attempt starts: the first start (true, false), Continue (true, true), and a
  // worker's automatic restart (false, false), which counts against the restart limit.
  void StartDownload(bool reset, bool resume);
  void OnPause();
  // Stops the transfers running now, on a thread of its own (PauseWorker), as a pause does; the
  // starts made before it are overtaken from then on.
  void StopTransfers();
  // The same, giving the stop thread's handle (null when it did not start) to the caller.
  HANDLE BeginStop();
  void OnContinue();
  // Gives the Install button back (a failed pre-check, too little space); nothing once the
  // download, the extraction or the checks have finished.
  void ShowPausedState(int unused = 0);
  bool CanOfferInstall() const;
  // Whether step (a pause, start or continue) is refused because the installation is complete;
  // traced when it is.
  bool KeepsReadyLook(const char* step) const;
  static const int kRetryLimit = 5;

  // ---- the download worker's steps (DownloadWorker.cpp; download worker thread) ----
  // False when the version or the part list could not be had; errors are reported unless the
  // start was overtaken.
  bool FetchVersionAndPartList(const DownloadThreadParam& p);
  bool DownloadPartListFile(const DownloadThreadParam& p, const CString& url);
  // "25", unless the start was overtaken when the window gets to it.
  void ReportNoPartList(const DownloadThreadParam& p);
  // The archive at path: hashed when present (kept when it matches), then the transfer.
  int DownloadArchive(const DownloadThreadParam& p, const std::wstring& path);
  // Sets a busy flag that refuses starts (archive transfer, extraction); clearing it takes over
  // a start refused meanwhile.
  void SetStartBusy(std::atomic<bool>& flag, bool busy);
  // Called right after a busy flag was cleared: starts the worker of a start that was refused
  // meanwhile (it waits for the calling worker to end).
  void TakeOverPendingStart();
  // The checked archive is unusable (it failed its check, or does not decode): it goes whatever
  // came after the start; then, unless the start was overtaken, the window pauses, restarts
  // from the main source and reports errorType.
  void RestartWithoutArchive(const DownloadThreadParam& p, const std::wstring& archivePath, const wchar_t* errorType);
  // After a failed extraction, by its outcome: the archive goes or stays as the cause says; the
  // window's steps (the box, the pause, "41", the restart) only while the start is not overtaken.
  void AfterFailedExtraction(const DownloadThreadParam& p, ExtractionOutcome outcome, const std::wstring& archivePath);
  // The archive passed its check: it counts as downloaded, then the part-list worker starts.
  void StartPartsWorker(const std::shared_ptr<DownloadThreadParam>& param);
  // The step after a successful extraction: the flags, the extraction's last values on the
  // window, then the finish.
  void ExtractionDone();

  // ---- the part-list worker's step (PartListWorker.cpp; part-list worker thread) ----
  int DownloadParts(const DownloadThreadParam& p, int nId);

  // ---- steps of both workers (WorkerSteps.cpp; either worker thread) ----
  // Before a transfer: waits until every pause made so far has stopped the transfers that ran
  // when it was made, so that a pause never stops a transfer started after it.
  void WaitForPendingStops();
  // Every engine call of the workers: NN_Down_nn after the pending stops, unless the start was
  // overtaken (then kEngineStopped without a transfer). Counted in m_nEngineCalls meanwhile.
  int CallEngine(const DownloadThreadParam& p, const std::wstring& list, const std::wstring& folder, HWND hWnd,
                 int nId);
  static constexpr int kEngineStopped = -199;
  // After a failed transfer: reports the errors, pauses, then restarts from the fallback source,
  // all on the UI thread and only while p's start is not overtaken.
  void RestartFromFallback(const DownloadThreadParam& p, std::vector<const wchar_t*> errors);
  // The workers' completion step: marks the installation complete when its three parts are
  // done, then hands the finish over to the UI thread.
  void FinishInstall();

  // ---- progress (MainDlgProgress.cpp; UI thread) ----
  LRESULT OnDownProgress(WPARAM wParam, LPARAM lParam);
  // Files one sample (a null or empty one files nothing) into the display with the current
  // total and draws the result (ShowProgress).
  void RefreshProgress(const CurlTask* task);
  // Draws a refresh of the progress display and sends its milestones.
  void ShowProgress(const ProgressView& view);
  // A file found complete before its transfer counts as done in the display (0 withdraws it).
  void SetPresent(const std::string& name, double bytes);
  void CheckFreeSpace();
  // The system box that asks for room on the install drive.
  void ShowSpaceWarning();
  // The extraction failed on a full drive: the warning (once per attempt), then the paused look.
  void OnExtractionOutOfSpace();
  void OnSpinnerTimer();
  LRESULT OnDecompressProgress(WPARAM wParam, LPARAM lParam);
  void ReportDecompressMilestones(int percent);

  // ---- finish and play (MainDlgFinish.cpp; UI thread) ----
  // Phase 5 and the installation steps, once.
  void FinishInstallOnUi();
  // Stops the engine calls of workers that began before the finish and waits (pumping) until
  // they have ended, stopping them again meanwhile; bounded (a call hanging in the engine), and
  // traced when the bound is reached.
  void StopLateTransfers();
  void OnPlay();

  // ---- members (the installation's shared state) ----
  std::atomic<double> m_dTotalMB{0};          // set by the download worker
  std::atomic<double> m_dArchiveMB{0};
  std::atomic<double> m_dPartsMB{0};
  std::atomic<bool> m_bExtracting{false};
  std::atomic<bool> m_bDownloaded{false};
  std::atomic<bool> m_bExtracted{false};
  std::atomic<bool> m_bChecked{false};
  std::atomic<bool> m_bComplete{false};       // set once, when the three above were seen set
  std::atomic<int> m_nPercent{0};             // written by the display, read by status writes
  int m_nBarPos = 0;                          // UI thread: the bar's position at the last pause
  std::atomic<int> m_nPhase{kPhaseSetup};
  std::atomic<double> m_dAvgSpeed{0};         // written by the display, read by status writes
  HANDLE m_hWorkerThread = nullptr;           // UI thread: the latest download worker
  HANDLE m_hPartsThread = nullptr;            // download workers (one at a time): the latest part-list worker
  CString m_strInstallDir;                    // UI thread; workers use their record's copy
  CString m_strTmpDir;                        // likewise
  PartRecords m_vecParts;                     // filled once by a download worker, then read only
  DownloadProgress m_progress;                // UI thread: the display's arithmetic
  FileHashCache m_mapFileHash;                 // guarded: every check's cache
  FileVerifier m_verifier;                    // over m_vecParts and m_mapFileHash
  ExtractProgress m_extractProgress;          // the extraction's latest values (window-owned)
  DecompressMilestones m_decompressMilestones;
  FreeSpaceGuard m_freeSpace;
  FinishOnce m_finishOnce;
  SectionReads m_sectionReads;                // report threads yet to read their status section
  std::atomic<int> m_nPendingStops{0};        // pauses whose stop has not been raised yet
  std::atomic<int> m_nStopsMade{0};           // stops made so far; each start records the count
  std::atomic<int> m_nEngineCalls{0};         // the workers' engine calls in progress
  CString m_strOSName;                        // set at start-up, then read by any thread
  CString m_strChannelId = L"0";
  CHtmlCtrl m_htmlPortal;
  CStringArray m_arrArchiveFiles;             // filled once by a download worker
  CStringArray m_arrPartFiles;
  DlgAgreeInfo m_dlgAgree;
  RECT m_rcPortal = {0, 0, 0, 0};

  CTButton m_btnClose, m_btnMinimize;
  CTButton m_btnHidden1, m_btnHidden2, m_btnHidden3, m_btnHidden4;
  CTButton m_btnInstall, m_btnPause, m_btnContinue, m_btnPlay;
  CHyperButton m_lnkAgreement;
  CGifControl m_gifSpinner;
  CXStatic m_lblVerify;
  CBmpProgCtrl m_barExtract, m_barDownload;
  CXStatic m_lblAgree;
  CCheckButton m_chkAgree;
  CTButton m_btnBrowse, m_btnBrowse2;
  CXStatic m_lblInstallTo, m_lblInstallTo2, m_lblFreeSpace, m_lblTimeLeft, m_lblSpeed,
      m_lblAmount, m_lblStatus;
  CEdit m_editHidden, m_editInstallPath;

  // The configuration (LoadConfig); empty until read, never changed afterwards.
  wchar_t m_szDomainUrl[1024];
  wchar_t m_szSourceIp[1024];
  wchar_t m_szDomainUrlHttp[1024];
  wchar_t m_szSourceIpHttp[1024];
  wchar_t m_szInstallPath[1024];
  wchar_t m_szUninstallExe[1024];
  wchar_t m_szUninstallName[1024];
  wchar_t m_szDownloadedPopAddress[1024];
  BOOL m_bIsNormal = FALSE;
  wchar_t m_szAutoUpdateLnkName[1024];
  wchar_t m_szPlayLnkName[1024];
  wchar_t m_szXLnkName[1024];
  wchar_t m_szSLnkName[1024];
  wchar_t m_szXLnkUrl[1024];
  wchar_t m_szSLnkUrl[1024];
  EventService m_eventService;

  std::atomic<bool> m_bArchiveBusy{false};
  std::atomic<bool> m_bPartsBusy{false};
  std::atomic<bool> m_bArchiveHashing{false};
  std::atomic<bool> m_bPartsHashing{false};
  std::atomic<bool> m_bExtractBusy{false};
  std::atomic<int> m_nRetryCount{0};
  std::atomic<int> m_nExtractPercent{0};      // copy of m_barExtract's position for any thread
  // A start refused while the archive transfer or the extraction runs: that worker takes it over
  // when its busy step is done. The busy flags' clearing, this record and m_hWorkerThread are
  // changed under m_startLock.
  std::mutex m_startLock;
  std::shared_ptr<DownloadThreadParam> m_pendingStart;
  HICON m_hIcon;

protected:
  void OnPaint() override;
  BOOL OnEraseBkgnd(HDC hdc) override;
  HCURSOR OnQueryDragIcon() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnTimer(UINT_PTR id) override;
  void OnLButtonDown(UINT flags, CPoint pt) override;
  void OnDestroy() override;
  void OnSysCommand(UINT id, LPARAM lParam) override;

private:
  // Runs the folder dialog for an edit field; true when a folder was chosen.
  bool BrowseInto(CEdit& edit, const wchar_t* title, UINT flags);
  mutable std::mutex m_versionLock;
  CString m_strVersion;  // under m_versionLock: GetVersion/SetVersion
};

// The folder dialog's callback: opens the dialog at the folder text given as data.
int CALLBACK BrowseCallbackProc(HWND hwnd, UINT message, LPARAM lParam, LPARAM data);
