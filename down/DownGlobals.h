// Process-wide state of the download engine: running downloads, locks, Winsock start-up, ids.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <vector>

class CDownBase;

// Download objects currently inside an exported call, in the order the calls started.
extern std::vector<CDownBase*> g_DownList;
extern CRITICAL_SECTION g_csDownList;   // guards g_DownList
extern CRITICAL_SECTION g_csLogFile;    // held around every resume-log read and write
extern BYTE g_bWsaInit;                 // 1 once Winsock 1.1 started
extern int g_nFileEntryId;              // last DownFileEntry id handed out
extern int g_nSegmentId;                // last DownSegment id handed out

// Started before main by a static initialiser; FreeDownGlobals runs at exit.
void InitDownGlobals();
void FreeDownGlobals();

// The one timing setting of the engine: every time-out, pause and restart delay is scaled by
// percent/100 (100 = the product's values). Tests lower it to run failure paths quickly.
void SetDownTimeScale(int percent);
int GetDownTimeScale();
// A duration of the product in milliseconds, scaled by the setting (at least 1 ms when ms > 0).
DWORD DownScaledMs(DWORD ms);

// libcurl's receive buffer of each HTTPS transfer, in bytes (a benchmark compares sizes).
void SetDownReceiveBufferBytes(int bytes);
int GetDownReceiveBufferBytes();

// The processors the system reports (at least 1): what bounds the engine's threads that compete
// for the CPU and for the process heap at once.
int DownProcessorCount();

// Stop flags are plain ints shared between threads: always touch them through these.
inline int ReadStopFlag(const int* flag) { return __atomic_load_n(flag, __ATOMIC_ACQUIRE); }
inline void WriteStopFlag(int* flag, int value) { __atomic_store_n(flag, value, __ATOMIC_RELEASE); }
inline int IncrementStopFlag(int* flag) { return __atomic_add_fetch(flag, 1, __ATOMIC_ACQ_REL); }
inline int DecrementStopFlag(int* flag) { return __atomic_sub_fetch(flag, 1, __ATOMIC_ACQ_REL); }
