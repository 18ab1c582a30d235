// Install, pause and continue, the restart policy and the paused look: the window's control of
// the download workflow. UI thread only; the workers reach it through PostToUi.
#include <winsock2.h>
#include <process.h>

#include <memory>

#include "app/AttemptPaths.h"
#include "app/Config.h"
#include "app/DownloadWorker.h"
#include "app/MainDlg.h"
#include "app/PathText.h"
#include "app/StatusFile.h"
#include "app/WorkflowTrace.h"
#include "helpers/CrashDump.h"
#include "helpers/FileHelpers.h"
#include "helpers/FolderHold.h"
#include "helpers/ProtectedFolder.h"
#include "helpers/RegMarkers.h"
#include "helpers/StringConv.h"

namespace {

const unsigned long long kRequiredFreeGB = 15;
const wchar_t kVerifyingText[] = L"校验文件中...";

// Makes the install folder's "tmp_download" with every missing level above it, the install folder
// among them, protected: on a fresh machine not even the maker's folder exists, and the status
// file must be writable from the first click on. Made from the wide text, the folder the status
// file is written to. Every level is held from then on until the process ends, so that none can be
// renamed or replaced while the installer works below it. False when a level is a link or cannot
// be held: the installer, which runs elevated, writes nothing through a link another user may have
// planted there. A level that cannot be made (a full drive, say) is no refusal: the engine tries
// again at its first transfer, and the levels that exist are held all the same.
bool MakeTmpDownloadDir(const std::wstring& installDir) {
  if (CreateDirectoryPath(TmpDownloadDir(installDir))) return true;
  if (GetLastError() == kErrorLinkOnPath) return false;
  if (HoldFolderPath(installDir)) return true;
  DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

}  // namespace

void RavelinDownloaderDlg::OnInstall() {
  CString text = m_editInstallPath.GetWindowText();
  int pos = text.Find(L":\\");
  if (pos <= 0) {
    OnBrowse2();
    return;
  }
  CString drive = text.Left(pos);
  drive.MakeUpper();
  m_strInstallDir = drive + text.Mid(pos);
  if (GetDriveFreeGB(m_strInstallDir) < kRequiredFreeGB) {
    OnBrowse2();
    return;
  }
  std::wstring dir = CollapseBackslashes(m_strInstallDir.str() + L"\\");
  std::wstring status = StatusFilePath(m_strInstallDir.str());
  // The status file's path must fit its buffer whole: a cut path would name another file.
  if (status.size() >= sizeof(g_szStatusFile) / sizeof(g_szStatusFile[0])) {
    OnBrowse2();
    return;
  }
  // A folder the engine cannot name (too long, or changed by its code page): choose another.
  if (!InstallFolderFits(m_strInstallDir.str(), m_vecParts)) return OnBrowse2();
  // A link on the way to the folder, or a level that cannot be held: choose another, before
  // anything names this one.
  if (!MakeTmpDownloadDir(m_strInstallDir.str())) {
    TraceWorkflow("install folder refused: a link on the way");
    return OnBrowse2();
  }
  SetCrashDumpFolder(m_strInstallDir.str());
  WriteRegInstallPath(dir.c_str());
  wcscpy(g_szStatusFile, status.c_str());
  CreateStatusFile();
  StartDownload(true, false);
  WriteStatus(kEventInstall);
  StartReport(kEventInstall);
}

void RavelinDownloaderDlg::StartDownload(bool reset, bool resume) {
  if (KeepsReadyLook("start")) return;
  if (reset) {
    m_nRetryCount = 0;
  } else {
    int count = ++m_nRetryCount;
    TraceWorkflow("restart %d", count);
    m_btnContinue.ShowWindow(SW_HIDE);
    m_btnPause.ShowWindow(SW_SHOW);
    m_btnPause.EnableWindow(TRUE);
    SetLabelText(m_lblStatus, L"网络错误,正在重试");
    if (count > kRetryLimit) {
      TraceWorkflow("restart limit: paused");
      OnPause();
      SetLabelText(m_lblSpeed, L"速度: 0.00 KB/S");
      SetLabelText(m_lblStatus, L"网络错误");
      return;
    }
  }
  if (reset) {
    m_btnPause.ShowWindow(SW_SHOW);
    m_btnPause.EnableWindow(FALSE);
    m_btnInstall.ShowWindow(SW_HIDE);
    m_editInstallPath.EnableWindow(FALSE);
    for (CWnd* w : {static_cast<CWnd*>(&m_chkAgree), static_cast<CWnd*>(&m_lblAgree),
                    static_cast<CWnd*>(&m_lnkAgreement), static_cast<CWnd*>(&m_lblInstallTo2),
                    static_cast<CWnd*>(&m_editInstallPath), static_cast<CWnd*>(&m_btnBrowse2),
                    static_cast<CWnd*>(&m_lblFreeSpace)})
      w->ShowWindow(SW_HIDE);
    for (CWnd* w : {static_cast<CWnd*>(&m_barDownload), static_cast<CWnd*>(&m_lblAmount),
                    static_cast<CWnd*>(&m_lblSpeed), static_cast<CWnd*>(&m_lblTimeLeft)})
      w->ShowWindow(SW_SHOW);
    InvalidateRect(nullptr, TRUE);
  }
  m_btnBrowse2.EnableWindow(FALSE);
  m_freeSpace.Rearm();  // this attempt warns anew when the drive is too full
  if (resume)
    m_barDownload.SetPos(m_nBarPos, L"");
  else
    m_barDownload.SetMode(1);
  g_dwStartTick = GetTickCount();
  if (!m_strInstallDir.IsEmpty() && m_strInstallDir[m_strInstallDir.GetLength() - 1] != L'\\')
    m_strInstallDir += L"\\";
  MakeTmpDownloadDir(m_strInstallDir.str());  // a link found now is refused by the engine and the extraction
  std::wstring tmp = TmpDownloadDir(m_strInstallDir.str());

  auto param = std::make_shared<DownloadThreadParam>();
  param->szUrlBase = m_nPhase == kPhaseFailed ? m_szSourceIp : m_szDomainUrl;
  param->szTmpDir = tmp;
  param->szInstallDir = m_strInstallDir.str();
  param->hWnd = m_hWnd;
  param->pDlg = this;
  param->nStopsAtStart = m_nStopsMade;
  m_strTmpDir = tmp.c_str();

  m_gifSpinner.Play();
  m_gifSpinner.ShowWindow(SW_SHOW);
  SetLabelText(m_lblVerify, kVerifyingText);
  m_lblVerify.ShowWindow(SW_SHOW);
  SetTimer(kSpinnerTimer, 1000);
  m_nPhase = kPhaseRunning;

  {
    std::lock_guard<std::mutex> lock(m_startLock);
    if (m_bArchiveBusy || m_bExtractBusy) {
      // The running transfer or extraction carries on; its worker takes this start over when
      // it is done (a newer start replaces an older one, whose record is then released).
      TraceWorkflow("start kept for later (archive busy %d, extraction busy %d)%s", m_bArchiveBusy.load(),
                    m_bExtractBusy.load(), m_pendingStart ? ", replaces the one kept before" : "");
      m_pendingStart = param;
    } else {
      m_pendingStart.reset();
      HANDLE previous = nullptr;
      if (m_hWorkerThread) {
        previous = m_hWorkerThread;  // the new worker waits for it and closes it
        m_hWorkerThread = nullptr;
      }
      TraceWorkflow("start (reset %d, resume %d) from the %s source", reset, resume,
                    param->szUrlBase == m_szSourceIp ? "fallback" : "main");
      m_hWorkerThread = StartWorker(&DownloadWorker, param, previous);
    }
  }
  m_btnPause.EnableWindow(TRUE);
}

void RavelinDownloaderDlg::OnPause() {
  if (KeepsReadyLook("pause")) return;
  m_btnPause.ShowWindow(SW_HIDE);
  m_btnInstall.ShowWindow(SW_HIDE);
  m_btnPlay.ShowWindow(SW_HIDE);
  m_btnContinue.ShowWindow(SW_SHOW);
  m_btnContinue.EnableWindow(TRUE);
  m_nPhase = kPhasePaused;
  m_gifSpinner.Stop();
  m_gifSpinner.ShowWindow(SW_HIDE);
  m_lblVerify.ShowWindow(SW_HIDE);
  KillTimer(kSpinnerTimer);
  m_nBarPos = m_barDownload.GetPos();
  m_progress.SetPausePosition(m_nBarPos);
  StopTransfers();
  WriteStatus(kEventPause);
  StartReport(kEventPause);
}

void RavelinDownloaderDlg::StopTransfers() {
  if (HANDLE thread = BeginStop()) CloseHandle(thread);
}

HANDLE RavelinDownloaderDlg::BeginStop() {
  // The starts made so far are overtaken: their workers make no further transfer.
  ++m_nStopsMade;
  // Counted before the thread starts: a transfer that starts from now on waits until this
  // stop was raised, so it only reaches transfers that ran when it was made.
  int pending = ++m_nPendingStops;
  TraceWorkflow("stop: %d pending", pending);
  uintptr_t thread = _beginthreadex(nullptr, 0, &PauseWorker, this, 0, nullptr);
  if (!thread) --m_nPendingStops;
  return reinterpret_cast<HANDLE>(thread);
}

void RavelinDownloaderDlg::OnContinue() {
  if (KeepsReadyLook("continue")) return;
  m_gifSpinner.Play();
  m_gifSpinner.ShowWindow(SW_SHOW);
  SetLabelText(m_lblVerify, kVerifyingText);
  m_lblVerify.ShowWindow(SW_SHOW);
  SetTimer(kSpinnerTimer, 1000);
  StartDownload(true, true);
  m_btnPlay.ShowWindow(SW_HIDE);
  m_btnInstall.ShowWindow(SW_HIDE);
  m_btnContinue.ShowWindow(SW_HIDE);
  m_btnPause.ShowWindow(SW_SHOW);
  m_nPhase = kPhaseRunning;
  WriteStatus(kEventContinue);
  StartReport(kEventContinue);
}

bool RavelinDownloaderDlg::KeepsReadyLook(const char* step) const {
  // Once complete, the window goes to ready to play and stays there: a pause, restart or error
  // of a worker that ends later, or a click that raced the finish, must not take Play away.
  if (!InstallComplete()) return false;
  TraceWorkflow("%s refused: the installation is complete", step);
  return true;
}

bool RavelinDownloaderDlg::CanOfferInstall() const {
  return !(m_bDownloaded || m_bExtracted || m_bChecked);
}

void RavelinDownloaderDlg::ShowPausedState(int) {
  TraceWorkflow("paused look (downloaded %d, extracted %d, checked %d)", m_bDownloaded.load(), m_bExtracted.load(),
                m_bChecked.load());
  if (!CanOfferInstall()) return;
  m_btnPause.ShowWindow(SW_HIDE);
  m_btnPause.EnableWindow(FALSE);
  m_editInstallPath.EnableWindow(TRUE);
  m_btnBrowse2.EnableWindow(TRUE);
  m_btnInstall.ShowWindow(SW_SHOW);
  m_gifSpinner.Stop();
  m_gifSpinner.ShowWindow(SW_HIDE);
  m_lblVerify.ShowWindow(SW_HIDE);
  KillTimer(kSpinnerTimer);
}
