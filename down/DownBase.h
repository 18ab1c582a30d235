// Base of the download objects: stop flag, done event, progress and the records of one call.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <vector>

#include "down/CurlTask.h"
#include "down/DownFileEntry.h"
#include "down/DownProgress.h"

class CDownBase {
 public:
  CDownBase();
  virtual ~CDownBase();
  CDownBase(const CDownBase&) = delete;
  CDownBase& operator=(const CDownBase&) = delete;

  int m_nStop;                        // raised by NN_Stop / New_Stop; read via ReadStopFlag
  int m_nReadSize;                    // largest single read of a range request
  int m_nUrlCount;                    // mirror URLs of the file
  int m_nConnPerUrl;                  // ranges per mirror URL
  int m_nSegCount;                    // byte ranges
  std::vector<HANDLE> m_phThreads;    // one thread per byte range
  HANDLE m_hDoneEvent;                // manual reset: set once the transfers have stopped
  DownProgress m_progress;            // its nId is the id of the exported call
  DownTimerContext m_timerCtx;        // pShared = &m_progress
  std::vector<DownFileEntry> m_vecEntries;
  std::vector<CurlTask*> m_vecTasks;  // libcurl transfers of a many-file call; the destructor
                                      // deletes the tasks still listed
};
