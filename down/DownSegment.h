// One byte range of a segmented download; its persistent fields are its resume-log record.
#pragma once
#include <winsock2.h>
#include <windows.h>

struct DownFileEntry;
struct DownProgress;
struct ResumeLog;

typedef int (*SegmentBytesCallback)(int nBytes, DownProgress* pProgress);

struct DownSegment {
  int nActive;              // non-zero (-1 as laid out) while unfinished, 0 once complete
  int nProtocol;            // 1 http, 2 ftp, anything else: nothing to transfer
  int* pObjStop;            // the object's m_nStop
  int* pTakeover;           // the range's own stop flag, raised while it is taken over
  int nEntryId;
  int nSegId;               // taken from g_nSegmentId
  int nRecordOffset;        // offset of the range's record in the resume log; 0: none
  long long llStart;        // first byte of the range in the file
  long long llLength;
  long long llDone;         // bytes of the range already written
  char szHost[1024];
  char szUrlPath[1024];
  char szUser[260];
  char szPassword[260];
  int nPort;
  DownProgress* pProgress;  // the object's m_progress
  HANDLE hFile;             // the output file (overlapped)
  int nReadSize;            // largest single read
  SegmentBytesCallback pfnOnBytes;
  HANDLE hLog;              // the open resume log; null when the range has no record
  ResumeLog* pLog;          // the log shared by every range of the download, with hLog
  int nLogIndex;            // the range's place among the log's records
  int nStartDelay;          // ms the range's thread waits before it connects
  double dSpeed;            // bytes per millisecond, guarded by csSpeed
  CRITICAL_SECTION csSpeed;
  DWORD dwStartTick;        // tick when the range's first thread started
  long long llDoneAtStart;  // llDone when the download (re)started

  DownSegment();  // empty, as read from a resume log
  DownSegment(const DownFileEntry& entry, DownProgress* progress, int readSize,
              SegmentBytesCallback onBytes);
  ~DownSegment();
  DownSegment(const DownSegment&) = delete;
  DownSegment& operator=(const DownSegment&) = delete;

  void SetSpeed(double speed);
  double GetSpeed();
  // Bytes written so far (read by other threads than the range's own).
  long long Done() const { return __atomic_load_n(&llDone, __ATOMIC_ACQUIRE); }
  bool Complete() const { return Done() == llLength; }
  // Whether the range has a protocol to be transferred by (http or ftp); any other range gets
  // no transfer and is never taken over.
  bool Transfers() const { return nProtocol == 1 || nProtocol == 2; }
};
