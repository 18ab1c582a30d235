// Runs on either worker thread (download and part-list): the steps both workers take, a
// transfer's wait for the pauses made before it and the engine call, the restart from the
// fallback source and the hand-over of the finish.
#include "app/MainDlg.h"
#include "app/WorkflowTrace.h"
#include "down/DownApi.h"
#include "helpers/StringConv.h"

namespace {
const int kProgressPeriodMs = 500;  // the engine's progress messages during a transfer
}

void RavelinDownloaderDlg::WaitForPendingStops() {
  if (m_nPendingStops > 0) TraceWorkflow("transfer waits for %d pending stop(s)", m_nPendingStops.load());
  while (m_nPendingStops > 0) Sleep(10);
}

int RavelinDownloaderDlg::CallEngine(const DownloadThreadParam& p, const std::wstring& list,
                                     const std::wstring& folder, HWND hWnd, int nId) {
  WaitForPendingStops();
  // Counted before the check: a stop made after the check raises its flags again until this
  // call has ended (PauseWorker), so it cannot slip past both.
  ++m_nEngineCalls;
  int r = kEngineStopped;
  if (Overtaken(p))
    TraceWorkflow("transfer not made: %s", InstallComplete() ? "the installation is complete" : "a stop came after this start");
  else
    r = NN_Down_nn(WStringToString(list).c_str(), WStringToString(folder).c_str(), hWnd, nId, kProgressPeriodMs);
  --m_nEngineCalls;
  return r;
}

void RavelinDownloaderDlg::RestartFromFallback(const DownloadThreadParam& p, std::vector<const wchar_t*> errors) {
  PostUnlessOvertaken(p, "restart from the fallback source", [errors](RavelinDownloaderDlg& w) {
    for (const wchar_t* error : errors) w.ReportError(error);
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
