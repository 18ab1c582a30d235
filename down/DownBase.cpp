// Construction and clean-up shared by the download objects.
#include "down/DownBase.h"

#include <cstring>

#include "down/DownLog.h"
#include "down/TargetDir.h"

DoneEvent::DoneEvent() : handle_(CreateEventW(nullptr, TRUE, FALSE, nullptr)), refs_(1) {}

DoneEvent::~DoneEvent() {
  if (handle_) CloseHandle(handle_);
}

void DoneEvent::AddRef() { InterlockedIncrement(&refs_); }

void DoneEvent::Release() {
  if (InterlockedDecrement(&refs_) == 0) delete this;
}

CDownBase::CDownBase()
    : m_nStop(0), m_nReadSize(204800), m_nUrlCount(0), m_nConnPerUrl(0), m_nSegCount(0),
      m_pDone(new DoneEvent()), m_hDoneEvent(m_pDone->Handle()) {
  m_timerCtx.pShared = &m_progress;
}

CDownBase::~CDownBase() {
  m_pDone->Release();  // a stop call that still waits holds its own reference
  for (CurlTask* task : m_vecTasks) delete task;
}

bool CDownBase::CheckDownArguments(const char* szUrl, char* szPath) {
  if (!szUrl || !szPath) {
    WriteLog("input null\n");
    return false;
  }
  size_t n = strlen(szPath);
  if (n == 0 || n > 258) {  // the folder and its backslash fit 259 characters
    WriteLog("input szPath error\n");
    return false;
  }
  if (szPath[n - 1] != '\\' && szPath[n - 1] != '/') strcpy(szPath + n, "\\");
  if (!JudgeDir(szPath)) {
    WriteLog("JudgeDir error\n");
    return false;
  }
  return true;
}
