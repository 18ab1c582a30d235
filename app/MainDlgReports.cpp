// The window's event reports, started from any thread: on a report thread of their own with the
// status section's values, or on the caller's thread with values of their own; the errors.
#include <winsock2.h>
#include <process.h>

#include "app/MainDlg.h"
#include "app/StatusFile.h"
#include "app/WorkflowTrace.h"
#include "framework/MessageWait.h"

namespace {

HANDLE BeginReport(RavelinDownloaderDlg* dlg, int type, const CString& errorType = CString()) {
  auto* request = new ReportRequest{dlg, type, errorType};
  // Counted before the thread can run: the finish waits for it before the status file goes.
  if (dlg) dlg->m_sectionReads.Begin();
  uintptr_t thread = _beginthreadex(nullptr, 0, &ReportThread, request, 0, nullptr);
  if (!thread) {
    if (dlg) dlg->m_sectionReads.End();
    delete request;
  }
  return reinterpret_cast<HANDLE>(thread);
}

// A report nobody waits for: its thread runs on by itself.
bool LetRun(HANDLE thread) {
  if (!thread) return false;
  CloseHandle(thread);
  return true;
}

}  // namespace

std::atomic<void (*)(int type)> g_beforeSectionRead{nullptr};

unsigned __stdcall ReportThread(void* param) {
  auto* request = static_cast<ReportRequest*>(param);
  if (!request) return 0;
  RavelinDownloaderDlg* dlg = request->pDlg;
  int type = request->nType;
  CString errorType = request->errorType;
  delete request;
  if (!dlg) return 0;
  // Out of memory anywhere here: the report is lost, as an undelivered one is.
  if (auto hook = g_beforeSectionRead.load()) hook(type);
  std::string body;
  try {
    body = dlg->FillEventValues(type, errorType);
  } catch (...) {
  }
  dlg->m_sectionReads.End();  // the status file may go now
  if (body.empty()) return 0;
  try {
    SendReport(dlg->GetEventService(), BuildReportHeader(BuildReportToken(dlg->GetEventService())), body);
  } catch (...) {
    return 0;
  }
  return 1;
}

bool RavelinDownloaderDlg::StartReport(int type) { return LetRun(BeginReport(this, type)); }

bool RavelinDownloaderDlg::StartErrorReport(const CString& errorType) {
  return LetRun(BeginReport(this, kEventError, errorType));
}

bool RavelinDownloaderDlg::StartReportAndWait(int type) {
  HANDLE thread = BeginReport(this, type);
  if (!thread) return false;
  // The report's own time-outs bound the wait; the window keeps answering through it, and
  // OnCommand starts nothing meanwhile (a second Play, Close).
  m_bUiWaiting = true;
  AfxWaitWithMessages(thread);
  m_bUiWaiting = false;
  CloseHandle(thread);
  return true;
}

std::string RavelinDownloaderDlg::FillEventValues(int type, const CString& ownErrorType) {
  CString version, downloaded, extracted, speed, time, errorType;
  ReadStatusSection(type, version, downloaded, extracted, speed, time, errorType);
  if (!ownErrorType.IsEmpty()) errorType = ownErrorType;
  if (errorType.IsEmpty()) errorType = L"0";
  StatusDefaults(extracted, downloaded, time, speed, version);
  EventEntries entries;
  if (type == kEventError) entries["errortype"] = errorType.str();
  entries["channelid"] = GetChannelId().str();
  entries["version"] = version.str();
  entries["downloaded"] = downloaded.str();
  entries["Lumoraextracted"] = extracted.str();
  entries["averagespeed"] = speed.str();
  entries["time"] = time.str();
  entries["os"] = m_strOSName.str();
  return BuildReportBody(type, L"Map", &entries);
}

void RavelinDownloaderDlg::ReportEventSync(int type, DWORD startTick) {
  std::string header = BuildReportHeader(BuildReportToken(m_eventService));
  EventEntries entries;
  if (type >= kEventCheckT1 && type <= kEventCheckT5) {
    entries["time"] = FormatElapsed(GetTickCount(), startTick).str();
  } else {
    entries["version"] = GetVersion().str();
    entries["downloaded"] = L"0%";
    entries["Lumoraextracted"] = L"0%";
    entries["averagespeed"] = L"0KB/S";
    entries["time"] = L"00:00:00";
  }
  SendReport(m_eventService, header, BuildReportBody(type, L"Map", &entries));
}

void RavelinDownloaderDlg::ReportError(const wchar_t* errorType) {
  // After the finish an error can only come from a worker of an earlier start whose files went
  // with it: the installation is complete, and the service hears no error after "DL_Ready2Play".
  if (InstallComplete()) {
    TraceWorkflow("error %ls not reported: the installation is complete", errorType);
    return;
  }
  WriteStatus(kEventError, errorType);
  // Errors come in pairs at once: each report keeps its own type.
  StartErrorReport(errorType);
}
