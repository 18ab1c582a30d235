// Starting the workflow's threads, from any thread: a worker that first waits for the one of its
// kind started before it (and then runs on its own thread), and the pause thread, which raises
// the engine's stop flags.
#include "app/Workflow.h"

#include <process.h>

#include "app/DownloadWorker.h"
#include "app/MainDlg.h"
#include "app/PartListWorker.h"
#include "app/WorkflowTrace.h"
#include "down/DownApi.h"
#include "down/curl/TlsThread.h"

namespace {

// New_Stop takes 100 ms: a stopped transfer has ended well within these 5 s.
const int kStopRepeats = 50;

struct WorkerStart {
  WorkerProc proc;
  std::shared_ptr<DownloadThreadParam> param;
  HANDLE hPrevious;
};

const char* WorkerName(WorkerProc proc) {
  return proc == &DownloadWorker ? "download worker" : proc == &PartListWorker ? "part-list worker" : "worker";
}

unsigned __stdcall WorkerThread(void* arg) {
  std::unique_ptr<WorkerStart> start(static_cast<WorkerStart*>(arg));
  const char* name = WorkerName(start->proc);
  if (start->hPrevious) {
    TraceWorkflow("%s: waits for the one before", name);
    WaitForSingleObject(start->hPrevious, INFINITE);
    CloseHandle(start->hPrevious);
  }
  // A start made before the installation was complete (Continue during the extraction, say)
  // has nothing left to do: its files are installed, or gone with the temporary folder. One
  // that a pause overtook while it waited has nothing to do either: Continue starts anew.
  RavelinDownloaderDlg* dlg = start->param ? start->param->pDlg : nullptr;
  if (dlg && dlg->Overtaken(*start->param)) {
    TraceWorkflow("%s: overtaken (%s), nothing to do", name,
                  dlg->InstallComplete() ? "the installation is complete" : "a stop came after its start");
    return 0;
  }
  TraceWorkflow("%s: begins", name);
  unsigned result = start->proc(start->param);
  ReleaseThreadTlsState();  // the engine ran transfers on this thread
  TraceWorkflow("%s: ends (%d)", name, static_cast<int>(result));
  return result;
}

}  // namespace

HANDLE StartWorker(WorkerProc proc, std::shared_ptr<DownloadThreadParam> param, HANDLE hPrevious) {
  auto* start = new WorkerStart{proc, std::move(param), hPrevious};
  uintptr_t thread = _beginthreadex(nullptr, 0, &WorkerThread, start, 0, nullptr);
  if (!thread) {
    TraceWorkflow("%s: no thread (%lu)", WorkerName(proc), static_cast<unsigned long>(GetLastError()));
    if (start->hPrevious) CloseHandle(start->hPrevious);
    delete start;
  }
  return reinterpret_cast<HANDLE>(thread);
}

unsigned __stdcall PauseWorker(void* dlg) {
  auto* window = static_cast<RavelinDownloaderDlg*>(dlg);
  New_Stop();
  // A transfer that passed its check just before the stop was made may enter the engine only
  // after the flags were raised. Every call in the engine now began before this stop (later
  // ones wait for it), so the flags are raised again until they have all ended (bounded).
  for (int i = 0; i < kStopRepeats && window && window->m_nEngineCalls > 0; ++i) New_Stop();
  TraceWorkflow("stop raised");
  if (window) --window->m_nPendingStops;
  return 0;
}
