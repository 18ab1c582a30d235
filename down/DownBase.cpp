// Construction and clean-up shared by the download objects.
#include "down/DownBase.h"

CDownBase::CDownBase()
    : m_nStop(0), m_nReadSize(204800), m_nUrlCount(0), m_nConnPerUrl(0), m_nSegCount(0),
      m_hDoneEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  m_timerCtx.pShared = &m_progress;
}

CDownBase::~CDownBase() {
  // A stop call that still waits holds its own duplicate of the done event.
  if (m_hDoneEvent) CloseHandle(m_hDoneEvent);
  for (CurlTask* task : m_vecTasks) delete task;
}
