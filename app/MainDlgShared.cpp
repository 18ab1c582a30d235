// Any thread: the window's hand-off to the UI thread (PostToUi, and PostUnlessOvertaken for a
// failure's steps) and the version text that the workers share with it.
#include "app/MainDlg.h"
#include "app/WorkflowMoments.h"
#include "app/WorkflowTrace.h"

bool RavelinDownloaderDlg::PostToUi(std::function<void(RavelinDownloaderDlg&)> action) {
  HWND hwnd = m_hWnd;
  RavelinDownloaderDlg* self = this;
  return CUiThread::Post([hwnd, self, action] {
    // The window may have gone meanwhile: then the action has nothing to act on.
    if (::IsWindow(hwnd) && CWnd::FromHandlePermanent(hwnd) == self) action(*self);
  }) != FALSE;
}

bool RavelinDownloaderDlg::PostUnlessOvertaken(const DownloadThreadParam& p, const char* step,
                                               std::function<void(RavelinDownloaderDlg&)> action) {
  AtWorkflowMoment("failed");
  int stopsAtStart = p.nStopsAtStart;
  return PostToUi([stopsAtStart, step, action](RavelinDownloaderDlg& w) {
    if (w.OvertakenSince(stopsAtStart)) {
      TraceWorkflow("%s dropped: %s", step,
                    w.InstallComplete() ? "the installation is complete" : "a stop came after its start");
      return;
    }
    action(w);
  });
}

CString RavelinDownloaderDlg::GetVersion() const {
  std::lock_guard<std::mutex> lock(m_versionLock);
  return m_strVersion;
}

void RavelinDownloaderDlg::SetVersion(const CString& version) {
  std::lock_guard<std::mutex> lock(m_versionLock);
  m_strVersion = version;
}
