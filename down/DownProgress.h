// Progress of a segmented download, its timer context and the progress window message.
#pragma once
#include <winsock2.h>
#include <windows.h>

// Sent synchronously (SendDownProgress) to the window given to a download call. lParam
// kDownSampleTag: a sample, wParam points at a CurlTask (NN_Down_nn) or a DownProgress
// (NN_Down_n1); lParam 0: the final message of NN_Down_n1. The record is valid only while the
// message is handled.
#define WM_DOWN_PROGRESS (WM_USER + 300)
// The lParam of WM_DOWN_PROGRESS that marks a sample; receivers act on this one only.
const LPARAM kDownSampleTag = 999;

// Progress of one segmented download. Natural alignment: other programs read it through
// WM_DOWN_PROGRESS. The lock guards llDone of the object's own record and is never copied.
struct DownProgress {
  int bRunning;
  int nPercent;
  double dSpeed;          // bytes per millisecond over the last sample period
  long long llDone;       // bytes of the file written, resumed bytes included
  long long llTotal;
  unsigned short wHours;  // time left
  unsigned short wMinutes;
  unsigned short wSeconds;
  int nId;                // the id given to the exported call
  CRITICAL_SECTION lock;

  DownProgress();
  ~DownProgress();
  DownProgress(const DownProgress& other);
  DownProgress& operator=(const DownProgress& other);  // copies every field but the lock
};

// Delivers one WM_DOWN_PROGRESS to the window synchronously (the record behind wParam is
// valid only during the call), waiting at most a few seconds: a window whose thread stopped
// pumping must not stall the download (nor the timer's end, which waits for its callback).
void SendDownProgress(HWND hWnd, WPARAM wParam, LPARAM lParam);

// Adds a written byte count to the record's llDone under its lock; returns the count.
int AddProgressBytes(int nBytes, DownProgress* pProgress);

// State of the periodic progress timer of a segmented download.
struct DownTimerContext {
  HWND hWnd;
  DWORD dwLastTick;             // tick of the last speed sample
  long long llLastSampleBytes;  // llDone at the last speed sample
  long long llLastReportBytes;  // llDone at the last message
  DownProgress* pShared;        // the object's m_progress
  DownProgress snapshot;        // sent with every message

  DownTimerContext() : hWnd(nullptr), dwLastTick(0), llLastSampleBytes(0), llLastReportBytes(0),
                       pShared(nullptr) {}
};
