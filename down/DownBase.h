// Base of the download objects: stop flag, done event, progress and the records of one call.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <vector>

#include "down/CurlTask.h"
#include "down/DownFileEntry.h"
#include "down/DownProgress.h"

// The done event of a download object, kept alive by reference: a stop call that waits on it
// holds a reference, so the event outlives the object that it belongs to.
class DoneEvent {
 public:
  DoneEvent();
  DoneEvent(const DoneEvent&) = delete;
  DoneEvent& operator=(const DoneEvent&) = delete;
  HANDLE Handle() const { return handle_; }
  void AddRef();
  void Release();  // the last release closes the event and frees this

 private:
  ~DoneEvent();
  HANDLE handle_;
  LONG refs_;
};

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
  DoneEvent* m_pDone;                 // holds m_hDoneEvent for the object and for stop calls
  HANDLE m_hDoneEvent;                // manual reset: set once the transfers have stopped
  DownProgress m_progress;            // its nId is the id of the exported call
  DownTimerContext m_timerCtx;        // pShared = &m_progress
  std::vector<DownFileEntry> m_vecEntries;
  std::vector<CurlTask*> m_vecTasks;  // libcurl transfers of a many-file call; the destructor
                                      // deletes the tasks still listed

 protected:
  // The argument checks both Down operations start with: a list and a folder (260-byte buffer)
  // given, the folder not empty, a backslash appended unless it ends in one (or "/"), and every
  // folder along it made. False with the reason logged ("input null\n", "input szPath error\n",
  // "JudgeDir error\n").
  static bool CheckDownArguments(const char* szUrl, char* szPath);
};
