// The range threads of a segmented download and the loop that restarts failed ranges and lets
// finished ones take over slow ones, until every range is complete, a stop is raised, or no
// range can be served any more.
#include "down/DownN1.h"

#include <process.h>

#include <climits>
#include <cstring>

#include "down/DownGlobals.h"
#include "down/DownLog.h"
#include "down/DownSegment.h"
#include "down/SegmentThread.h"
#include "down/SlowSegment.h"

namespace {

// Attempts of a range in a row without a single byte after which its mirror is given up: the
// range waits, without a thread, for a finished range to take it over.
const int kMaxFruitlessRounds = 10;
const DWORD kWaitChunk = MAXIMUM_WAIT_OBJECTS;

bool Complete(const DownSegment* r) {
  return __atomic_load_n(&r->llDone, __ATOMIC_ACQUIRE) == r->llLength;
}

bool Transfers(const DownSegment* r) { return r->nProtocol == 1 || r->nProtocol == 2; }

HANDLE Start(unsigned(__stdcall* proc)(void*), void* arg) {
  return reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, proc, arg, 0, nullptr));
}

bool Ended(HANDLE thread) { return thread && WaitForSingleObject(thread, 0) == WAIT_OBJECT_0; }

}  // namespace

// Starts the range's transfer thread by its protocol; a range without one gets an idle
// thread. False when the range counts as finished from now on.
bool CDownN1::StartRange(size_t i) {
  DownSegment* r = m_segments[i];
  m_doneAtRun[i] = r->llDone;
  if (r->nProtocol == 1) m_phThreads[i] = Start(HttpSegmentThread, r);
  else if (r->nProtocol == 2) m_phThreads[i] = Start(FtpSegmentThread, r);
  else StartIdle(i);
  if (!m_phThreads[i]) WriteStopFlag(&m_nStop, 1);  // no thread: the download cannot go on
  return Transfers(r);
}

void CDownN1::StartIdle(size_t i) {
  m_phThreads[i] = Start(IdleSegmentThread, &m_hDoneEvent);
  if (!m_phThreads[i]) WriteStopFlag(&m_nStop, 1);
}

void CDownN1::RunRanges() {
  size_t count = m_segments.size();
  m_phThreads.assign(count, nullptr);
  m_takeover.assign(count, 0);
  m_fruitless.assign(count, 0);
  m_doneAtRun.assign(count, 0);
  m_lent.assign(count, 0);
  size_t finished = 0;
  for (size_t i = 0; i < count; ++i) {
    DownSegment* r = m_segments[i];
    r->pTakeover = &m_takeover[i];
    r->dwStartTick = GetTickCount();
    if (Complete(r)) {
      StartIdle(i);
      ++finished;
    } else if (StartRange(i)) {
      Sleep(DownScaledMs(100));
    } else {
      ++finished;
    }
  }

  int restarts = 0;
  size_t parked = 0;  // ranges whose mirror was given up
  while (finished + parked < count && !ReadStopFlag(&m_nStop) && restarts < INT_MAX) {
    Sleep(DownScaledMs(100));
    WaitForAnyRange();
    for (size_t i = 0; i < count; ++i) {
      if (!Ended(m_phThreads[i])) continue;
      DownSegment* r = m_segments[i];
      CloseHandle(m_phThreads[i]);
      m_phThreads[i] = nullptr;
      r->nStartDelay = 0;
      if (ReadStopFlag(&m_nStop)) continue;  // stopping: nothing is restarted or taken over
      if (!Complete(r)) {
        m_fruitless[i] = r->llDone > m_doneAtRun[i] ? 0 : m_fruitless[i] + 1;
        r->SetSpeed(0);  // not transferring: a finished range may take it over
        if (m_fruitless[i] >= kMaxFruitlessRounds && Transfers(r)) {
          // A finished range's mirror, not yet handed on, carries it; otherwise it waits for
          // the next range that finishes.
          int lender = LenderFor(i);
          if (lender < 0) {
            ++parked;
            continue;
          }
          WriteLog("re: %d", static_cast<int>(i));
          m_lent[lender] = 1;
          TakeOver(static_cast<size_t>(lender), i);
          continue;
        }
        r->nStartDelay = r->nProtocol == 2 ? 10000 : 5000;
        if (!StartRange(i)) ++finished;
        ++restarts;
        continue;
      }
      // A range whose mirror was given up goes first, whatever is left of it; else a slow one.
      int slow = ParkedRange();
      if (slow < 0) slow = FindSlowSegment(r, m_segments);
      WriteLog("re: %d", slow);
      if (slow >= 0) {
        if (!m_phThreads[slow]) --parked;  // a parked range goes on with this mirror
        m_lent[i] = 1;
        TakeOver(i, static_cast<size_t>(slow));
        Sleep(DownScaledMs(5000));
      }
      StartIdle(i);
      ++finished;
    }
  }
  if (parked > 0 && finished + parked == count) WriteLog("no mirror serves the file\n");
}

// The finished range's mirror continues the slow range from the bytes it already has.
void CDownN1::TakeOver(size_t finished, size_t slow) {
  DownSegment* from = m_segments[finished];
  DownSegment* to = m_segments[slow];
  IncrementStopFlag(&m_takeover[slow]);
  if (m_phThreads[slow]) {
    WaitForSingleObject(m_phThreads[slow], INFINITE);
    CloseHandle(m_phThreads[slow]);
    m_phThreads[slow] = nullptr;
  }
  DecrementStopFlag(&m_takeover[slow]);
  memcpy(to->szHost, from->szHost, sizeof to->szHost);
  to->nPort = from->nPort;
  memcpy(to->szUrlPath, from->szUrlPath, sizeof to->szUrlPath);
  memcpy(to->szUser, from->szUser, sizeof to->szUser);
  memcpy(to->szPassword, from->szPassword, sizeof to->szPassword);
  to->nProtocol = from->nProtocol;
  m_fruitless[slow] = 0;
  StartRange(slow);
}

// A range waiting without a thread since its mirror was given up; -1 when none.
int CDownN1::ParkedRange() const {
  for (size_t i = 0; i < m_segments.size(); ++i) {
    const DownSegment* r = m_segments[i];
    if (!m_phThreads[i] && !Complete(r) && Transfers(r) && m_fruitless[i] >= kMaxFruitlessRounds)
      return static_cast<int>(i);
  }
  return -1;
}

// A finished range whose mirror served it whole and has not yet been handed on; -1 when none.
// Each lends once, so a mirror that has died since cannot keep a range going round for ever.
int CDownN1::LenderFor(size_t parked) const {
  for (size_t i = 0; i < m_segments.size(); ++i) {
    if (i != parked && !m_lent[i] && Complete(m_segments[i]) && Transfers(m_segments[i]))
      return static_cast<int>(i);
  }
  return -1;
}

void CDownN1::WaitForAnyRange() {
  std::vector<HANDLE> live;
  for (HANDLE h : m_phThreads) {
    if (h) live.push_back(h);
  }
  if (live.empty()) return;
  if (live.size() <= kWaitChunk) {
    if (WaitForMultipleObjects(static_cast<DWORD>(live.size()), live.data(), FALSE, INFINITE) ==
        WAIT_FAILED) {
      Sleep(100);
    }
    return;
  }
  // More threads than one wait can watch: watch them a group at a time.
  for (;;) {
    for (size_t at = 0; at < live.size(); at += kWaitChunk) {
      DWORD n = static_cast<DWORD>(live.size() - at < kWaitChunk ? live.size() - at : kWaitChunk);
      DWORD got = WaitForMultipleObjects(n, live.data() + at, FALSE, 20);
      if (got < WAIT_OBJECT_0 + n) return;
    }
  }
}

void CDownN1::WaitForAllRanges() {
  for (HANDLE& h : m_phThreads) {
    if (!h) continue;
    WaitForSingleObject(h, INFINITE);
    CloseHandle(h);
    h = nullptr;
  }
}
