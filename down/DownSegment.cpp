// Construction of byte ranges and their speed guarded for the takeover check.
#include "down/DownSegment.h"

#include <cstring>

#include "down/DownFileEntry.h"
#include "down/DownGlobals.h"

// Leaves every persistent field zero or empty and hFile invalid, the state ReadSegmentRecord fills
// in. Each instance still takes a fresh nSegId from the process-wide counter, and a loaded record
// then overwrites it.
DownSegment::DownSegment()
    : nActive(0), nProtocol(0), pObjStop(nullptr), pTakeover(nullptr), nEntryId(0),
      nSegId(__atomic_add_fetch(&g_nSegmentId, 1, __ATOMIC_RELAXED)), nRecordOffset(0), llStart(0),
      llLength(0), llDone(0), szHost(), szUrlPath(), szUser(), szPassword(), nPort(0),
      pProgress(nullptr), hFile(INVALID_HANDLE_VALUE), nReadSize(0), pfnOnBytes(nullptr),
      hLog(nullptr), pLog(nullptr), nLogIndex(0), nStartDelay(0), dSpeed(0), dwStartTick(0), llDoneAtStart(0) {
  // Paired with DeleteCriticalSection in the destructor; copying is deleted so that one critical
  // section is never initialized or deleted twice.
  InitializeCriticalSection(&csSpeed);
}

DownSegment::DownSegment(const DownFileEntry& entry, DownProgress* progress, int readSize,
                         SegmentBytesCallback onBytes)
    : DownSegment() {
  // -1 marks the range unfinished, so it is not taken for complete before its length is known.
  nActive = -1;
  nEntryId = entry.nId;
  memcpy(szHost, entry.szHost, sizeof szHost);
  memcpy(szUrlPath, entry.szUrlPath, sizeof szUrlPath);
  memcpy(szUser, entry.szUser, sizeof szUser);
  memcpy(szPassword, entry.szPassword, sizeof szPassword);
  nPort = entry.nPort;
  hFile = entry.hFile;
  pProgress = progress;
  nReadSize = readSize;
  pfnOnBytes = onBytes;
}

DownSegment::~DownSegment() { DeleteCriticalSection(&csSpeed); }

// The lock lets other threads read dSpeed while the range's own thread updates it, without ever
// seeing a half-written double.
void DownSegment::SetSpeed(double speed) {
  EnterCriticalSection(&csSpeed);
  dSpeed = speed;
  LeaveCriticalSection(&csSpeed);
}

double DownSegment::GetSpeed() {
  EnterCriticalSection(&csSpeed);
  double speed = dSpeed;
  LeaveCriticalSection(&csSpeed);
  return speed;
}
