// The ready-to-play phase and its installation steps, and the play command. UI thread only.
#include <winsock2.h>

#include "app/EndProcess.h"
#include "app/LaunchUpdater.h"
#include "app/MainDlg.h"
#include "app/PathText.h"
#include "app/Shortcuts.h"
#include "app/UninstallEntry.h"
#include "app/WorkflowTrace.h"
#include "framework/MessageWait.h"
#include "helpers/FileHelpers.h"
#include "helpers/FolderHold.h"
#include "helpers/ShellOpen.h"
#include "helpers/StringConv.h"

namespace {

// How long the finish waits for the reports to read their sections before the status file goes:
// they read a local file, so this bound is only reached when a report thread hangs.
const DWORD kSectionReadWaitMs = 10000;
// How long the finish waits for the engine calls still running to end once stopped: a stopped
// call ends within a second or so; this bound is only reached when one hangs in the engine.
const DWORD kLateCallsWaitMs = 60000;
const size_t kMinPageAddress = 8;

}  // namespace

void RavelinDownloaderDlg::FinishInstallOnUi() {
  // Both workers may finish together: only the first call that finds the work complete enters
  // the last phase and runs the installation steps.
  bool enter = InstallComplete() && m_finishOnce.Claim();
  // A worker that ends after the window was paused (by the user, or at the restart limit with
  // "网络错误") and does not complete the work leaves the paused look as it is.
  if (!enter && m_nPhase == kPhasePaused) return;
  // One last refresh of the display with an empty sample, also when no sample came (every file
  // was present).
  CurlTask last;
  RefreshProgress(&last);
  if (enter) {
    m_btnInstall.ShowWindow(SW_HIDE);
    m_btnPause.ShowWindow(SW_HIDE);
    m_btnContinue.ShowWindow(SW_HIDE);
    for (CWnd* w : {static_cast<CWnd*>(&m_barDownload), static_cast<CWnd*>(&m_lblAmount),
                    static_cast<CWnd*>(&m_lblSpeed), static_cast<CWnd*>(&m_lblTimeLeft)})
      w->ShowWindow(SW_HIDE);
    m_nPhase = kPhaseReady;
    InvalidateRect(nullptr, TRUE);
    WriteStatus(kEventMd5Check);
    StartReport(kEventMd5Check);
    m_gifSpinner.Stop();
    m_gifSpinner.ShowWindow(SW_HIDE);
    m_lblVerify.ShowWindow(SW_HIDE);
    KillTimer(kSpinnerTimer);
  }
  if (m_bDownloaded && m_bChecked) m_barDownload.SetPos(100, L"");
  if (!enter) return;

  CString amount;
  amount.Format(L"下载量: %.1fMB/%.1fMB", m_dTotalMB.load(), m_dTotalMB.load());
  SetLabelText(m_lblAmount, amount);
  // Play comes last of the window's steps: whoever sees it sees the whole ready look (nothing
  // is painted before this handler returns anyway).
  m_btnPlay.EnableWindow(TRUE);
  m_btnPlay.ShowWindow(SW_SHOW);
  WriteStatus(kEventReady2Play);
  StartReport(kEventReady2Play);
  // The status file goes with the temporary folder once every report has read its values: the
  // two above, and those of the milestones that the last refresh and the extraction's last
  // values have just started.
  m_sectionReads.WaitNone(kSectionReadWaitMs);
  StopLateTransfers();
  std::wstring installDir = m_strInstallDir.str();
  // Through the holds of its folders and handles of its entries: no link planted in it is followed.
  RemoveHeldTree(TmpDownloadDir(installDir));

  ShortcutSettings links;
  links.installDir = installDir;
  links.playLnkName = m_szPlayLnkName;
  links.isNormal = m_bIsNormal != FALSE;
  links.autoUpdateLnkName = m_szAutoUpdateLnkName;
  links.xLnkName = m_szXLnkName;
  links.xLnkUrl = m_szXLnkUrl;
  links.sLnkName = m_szSLnkName;
  links.sLnkUrl = m_szSLnkUrl;
  CreateShortcuts(links);
  WriteUninstallEntry(installDir, m_szUninstallExe, m_szUninstallName);
  // As the signed-in user, never with the installer's token.
  if (wcslen(m_szDownloadedPopAddress) >= kMinPageAddress) OpenUrlAsUser(m_szDownloadedPopAddress);
}

void RavelinDownloaderDlg::StopLateTransfers() {
  // A worker of an earlier start may still be in the engine (a size probe answered late): its
  // transfer would make the temporary folder again, or write into it while it goes. No call
  // starts any more (the installation is complete), so once these have ended none is left.
  if (m_nEngineCalls == 0) return;
  TraceWorkflow("finish: %d transfer call(s) still running are stopped", m_nEngineCalls.load());
  // Each stop raises the engine's flags while calls run, for a few seconds: one that has not
  // ended by then is stopped again, until all have ended or the bound is reached. The transfers
  // send their progress to this thread while they end: it pumps meanwhile (the window is ready
  // to play, so their samples change nothing).
  DWORD started = GetTickCount();
  m_bUiWaiting = true;
  while (m_nEngineCalls > 0) {
    if (GetTickCount() - started >= kLateCallsWaitMs) {
      TraceWorkflow("finish: %d transfer call(s) still running after %u ms: the temporary folder goes all the same",
                    m_nEngineCalls.load(), static_cast<unsigned>(kLateCallsWaitMs));
      break;
    }
    HANDLE stop = BeginStop();
    if (!stop) {
      TraceWorkflow("finish: no stop thread (%lu)", static_cast<unsigned long>(GetLastError()));
      break;
    }
    AfxWaitWithMessages(stop);
    CloseHandle(stop);
  }
  m_bUiWaiting = false;
}

void RavelinDownloaderDlg::OnPlay() {
  WriteStatus(kEventPlay);
  // Awaited, the window answering meanwhile: the report threads post and send nothing to this
  // thread, so they cannot wait for it.
  StartReportAndWait(kEventPlay);
  if (m_nPhase != kPhaseReady) return;
  // A missing updater ends the installer all the same.
  LaunchUpdater(m_strInstallDir.str());
  ShowWindow(SW_HIDE);
  if (HWND frame = ::GetParent(m_hWnd)) ::ShowWindow(frame, SW_HIDE);
  EndProcess();
}
