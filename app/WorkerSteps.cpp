// Runs on either worker thread (download and part-list): the steps both workers take, a
// transfer's wait for the pauses made before it, the restart from the fallback source and the
// hand-over of the finish.
#include "app/MainDlg.h"
#include "app/WorkflowTrace.h"

void RavelinDownloaderDlg::WaitForPendingStops() {
  if (m_nPendingStops > 0) TraceWorkflow("transfer waits for %d pending stop(s)", m_nPendingStops.load());
  while (m_nPendingStops > 0) Sleep(10);
}

void RavelinDownloaderDlg::RestartFromFallback() {
  PostToUi([](RavelinDownloaderDlg& w) {
    if (w.KeepsReadyLook("restart from the fallback source")) return;
    w.OnPause();
    w.m_nPhase = kPhaseFailed;  // the restart takes the fallback source
    w.StartDownload(false, false);
  });
}

void RavelinDownloaderDlg::FinishInstall() {
  TraceWorkflow("finish handed over (downloaded %d, extracted %d, checked %d)", m_bDownloaded.load(),
                m_bExtracted.load(), m_bChecked.load());
  // Each worker sets its flag before it comes here, so the later of two finishing together sees
  // all three. Complete stays complete: a worker of an earlier start that fails afterwards (its
  // files went with the finish) clears a flag, but may not undo the installation.
  if (m_bDownloaded && m_bExtracted && m_bChecked && !m_bComplete.exchange(true)) {
    std::lock_guard<std::mutex> lock(m_startLock);
    if (m_pendingStart) TraceWorkflow("start kept for later dropped: the installation is complete");
    m_pendingStart.reset();
  }
  PostToUi([](RavelinDownloaderDlg& w) { w.FinishInstallOnUi(); });
}
