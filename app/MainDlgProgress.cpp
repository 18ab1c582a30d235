// The progress display on the window: download samples (RefreshProgress), the free-space guard,
// the spinner's timer and the extraction bar, with their milestone reports. UI thread only.
#include "app/MainDlg.h"
#include "app/Config.h"
#include "app/SpinnerStep.h"
#include "app/StatusFile.h"
#include "down/DownProgress.h"
#include "resource.h"

LRESULT RavelinDownloaderDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DOWN_PROGRESS) return OnDownProgress(wParam, lParam);
  if (message == WM_DECOMPRESS_PROGRESS) return OnDecompressProgress(wParam, lParam);
  return CStandardDialog::WindowProc(message, wParam, lParam);
}

void RavelinDownloaderDlg::OnTimer(UINT_PTR id) {
  if (id == kSpinnerTimer) {
    OnSpinnerTimer();
    return;
  }
  CStandardDialog::OnTimer(id);
}

void RavelinDownloaderDlg::SetPresent(const std::string& name, double bytes) {
  m_progress.SetPresent(name, bytes);
}

LRESULT RavelinDownloaderDlg::OnDownProgress(WPARAM wParam, LPARAM lParam) {
  if (!wParam || lParam != kDownSampleTag) return 0;
  // Ready to play: the finish wrote the final amount and status, and its reports read the status
  // file before it goes. A late transfer's sample (the finish stops it, pumping meanwhile)
  // changes nothing and starts no milestone report.
  if (m_nPhase == kPhaseReady) return 0;
  // Sent by the transfer's thread, which waits meanwhile: the task is valid during this call.
  RefreshProgress(reinterpret_cast<const CurlTask*>(wParam));
  CheckFreeSpace();
  return 0;
}

void RavelinDownloaderDlg::RefreshProgress(const CurlTask* task) {
  m_progress.SetTotalMB(m_dTotalMB);
  ShowProgress(m_progress.Refresh(task, GetTickCount(), m_bArchiveBusy));
}

void RavelinDownloaderDlg::ShowProgress(const ProgressView& view) {
  if (!view.shown) return;  // no total yet
  m_nPercent = view.percent;
  m_dAvgSpeed = m_progress.AverageSpeed();
  // A paused window keeps the status its pause left ("网络错误" at the restart limit): a worker
  // of the paused attempt that ends later (its finish refreshes the display) or a transfer that
  // runs on must not announce a download over it.
  if (m_nPhase != kPhasePaused) SetLabelText(m_lblStatus, view.status.c_str());
  if (view.speedChanged) SetLabelText(m_lblSpeed, view.speedText.c_str());
  SetLabelText(m_lblTimeLeft, view.timeLeftText.c_str());
  SetLabelText(m_lblAmount, view.amountText.c_str());
  if (view.barPos >= 0) m_barDownload.SetPos(view.barPos, L"");
  CTButton* hidden[] = {&m_btnHidden1, &m_btnHidden2, &m_btnHidden3, &m_btnHidden4};
  for (int i = 0; i < 4; ++i)
    if (view.enableHidden[i]) hidden[i]->EnableWindow(TRUE);
  if (view.hideTimeLeft) m_lblTimeLeft.ShowWindow(SW_HIDE);
  for (size_t i = 0; i < view.milestones.size(); ++i) {
    WriteStatus(kEventDownloaded);
    StartReport(kEventDownloaded);
  }
}

void RavelinDownloaderDlg::CheckFreeSpace() {
  unsigned long long freeGB = GetDriveFreeGB(m_strInstallDir);
  if (!m_freeSpace.ShouldWarn(m_progress.TotalMB(), m_progress.DoneMB(), freeGB)) return;
  // The window is about to offer Install for another folder: the transfers stop as a pause
  // stops them (what they wrote stays for the next attempt), rather than go on filling the
  // drive, failing there as network errors and restarting over the offered button.
  if (CanOfferInstall()) StopTransfers();
  // Samples of other transfers arrive inside this box's loop: the guard lets only one box open.
  ShowSpaceWarning();
  ShowPausedState(0);
}

void RavelinDownloaderDlg::ShowSpaceWarning() {
  ::MessageBoxW(m_hWnd, L"请您预留15G存储空间用以安装《Lumora》。\r\n该磁盘存储空间不足，\r\n请选择其他磁盘.",
                L"提示", MB_OK);
}

void RavelinDownloaderDlg::OnExtractionOutOfSpace() {
  // The archive passed its check and stays: once the user has made room, Continue extracts it
  // again without fetching it anew. The window pauses before its box: a failure of this attempt
  // handed over while the box is open (a part's transfer failing on the same full drive) is then
  // overtaken, rather than reporting, restarting and opening a box of its own.
  bool warn = m_freeSpace.ShouldWarnNow();
  OnPause();
  if (warn) ShowSpaceWarning();
}

void RavelinDownloaderDlg::OnSpinnerTimer() {
  SpinnerFlags flags;
  flags.extractBusy = m_bExtractBusy;
  flags.archiveBusy = m_bArchiveBusy;
  flags.partsBusy = m_bPartsBusy;
  flags.archiveHashing = m_bArchiveHashing;
  flags.partsHashing = m_bPartsHashing;
  flags.retryCount = m_nRetryCount;
  SpinnerStep step = OnSpinnerTimerStep(flags);
  switch (step.action) {
  case SpinnerAction::kShow:
    m_gifSpinner.Play();
    m_gifSpinner.ShowWindow(SW_SHOW);
    SetLabelText(m_lblVerify, step.text);
    m_lblVerify.ShowWindow(SW_SHOW);
    SetTimer(kSpinnerTimer, 1000);
    break;
  case SpinnerAction::kHide:
    m_gifSpinner.Stop();
    m_gifSpinner.ShowWindow(SW_HIDE);
    m_lblVerify.ShowWindow(SW_HIDE);
    break;
  case SpinnerAction::kLeave:
    break;
  }
}

LRESULT RavelinDownloaderDlg::OnDecompressProgress(WPARAM wParam, LPARAM lParam) {
  UInt64 total = 0, completed = 0;
  if (!ReadDecompressProgress(wParam, lParam, m_extractProgress, &total, &completed)) return 1;
  m_bExtracting = true;
  SetExtractPos(NextExtractBarPos(m_barExtract.GetPos(), total, completed));
  ReportDecompressMilestones(m_barExtract.GetPos());
  return 1;
}

void RavelinDownloaderDlg::ReportDecompressMilestones(int percent) {
  for (int value : m_decompressMilestones.Pass(percent)) {
    WriteStatusSection(kEventDecompress, GetVersion(), m_nPercent, value,
                       static_cast<int>(static_cast<unsigned>(m_dAvgSpeed.load())),
                       FormatElapsed(GetTickCount(), g_dwStartTick), CString());
    StartReport(kEventDecompress);
  }
}
