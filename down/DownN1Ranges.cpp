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

HANDLE Start(unsigned(__stdcall* proc)(void*), void* arg) {
  return reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, proc, arg, 0, nullptr));
}

bool Ended(HANDLE thread) { return thread && WaitForSingleObject(thread, 0) == WAIT_OBJECT_0; }

}  // namespace

size_t CDownN1::CountRanges(RangeRun::State state) const {
  size_t n = 0;
  for (const RangeRun& run : m_runs) n += run.state == state;
  return n;
}

// Starts the range's transfer thread by its protocol. A range without one is finished: it has
// nothing to transfer.
void CDownN1::StartRange(size_t i) {
  DownSegment* r = m_segments[i];
  RangeRun& run = m_runs[i];
  run.doneAtRun = r->llDone;
  run.thread = nullptr;
  run.state = r->Transfers() ? RangeRun::kRunning : RangeRun::kFinished;
  if (r->nProtocol == 1) run.thread = Start(HttpSegmentThread, r);
  else if (r->nProtocol == 2) run.thread = Start(FtpSegmentThread, r);
  if (run.state == RangeRun::kRunning && !run.thread) {
    WriteStopFlag(&m_nStop, 1);  // no thread: the download cannot go on
  }
}

void CDownN1::RunRanges() {
  size_t count = m_segments.size();
  m_runs.assign(count, RangeRun());
  for (size_t i = 0; i < count; ++i) {
    DownSegment* r = m_segments[i];
    r->pTakeover = &m_runs[i].takeover;
    r->dwStartTick = GetTickCount();
    if (r->Complete()) {
      m_runs[i].state = RangeRun::kFinished;
      continue;
    }
    StartRange(i);  // all at once: a range started later only ends later
  }

  int restarts = 0;
  while (CountRanges(RangeRun::kRunning) > 0 && !ReadStopFlag(&m_nStop) && restarts < INT_MAX) {
    // Served as soon as one ends: the end of the last range is the end of the download.
    WaitForAnyRange();
    for (size_t i = 0; i < count; ++i) {
      RangeRun& run = m_runs[i];
      if (run.state != RangeRun::kRunning || !Ended(run.thread)) continue;
      DownSegment* r = m_segments[i];
      CloseHandle(run.thread);
      run.thread = nullptr;
      r->nStartDelay = 0;
      if (ReadStopFlag(&m_nStop)) continue;  // stopping: nothing is restarted or taken over
      if (!r->Complete()) {
        run.fruitless = r->llDone > run.doneAtRun ? 0 : run.fruitless + 1;
        r->SetSpeed(0);  // not transferring: a finished range may take it over
        if (run.fruitless >= kMaxFruitlessRounds) {
          // A finished range's mirror, not yet handed on, carries it; otherwise it waits for
          // the next range that finishes.
          run.state = RangeRun::kGivenUp;
          int lender = LenderFor(i);
          if (lender >= 0) {
            WriteLog("re: %d", static_cast<int>(i));
            TakeOver(static_cast<size_t>(lender), i);
          }
          continue;
        }
        r->nStartDelay = r->nProtocol == 2 ? 10000 : 5000;
        StartRange(i);
        ++restarts;
        continue;
      }
      run.state = RangeRun::kFinished;
      // A range whose mirror was given up goes first, whatever is left of it; else a slow one.
      int slow = GivenUpRange();
      if (slow < 0) slow = FindSlowSegment(r, m_segments);
      WriteLog("re: %d", slow);
      if (slow >= 0) TakeOver(i, static_cast<size_t>(slow));
    }
  }
  if (CountRanges(RangeRun::kGivenUp) > 0 && CountRanges(RangeRun::kRunning) == 0) {
    WriteLog("no mirror serves the file\n");
  }
}

// The finished range's mirror continues the other range from the bytes it already has; each
// finished range hands its mirror on once.
void CDownN1::TakeOver(size_t finished, size_t slow) {
  DownSegment* from = m_segments[finished];
  DownSegment* to = m_segments[slow];
  RangeRun& run = m_runs[slow];
  m_runs[finished].lent = true;
  IncrementStopFlag(&run.takeover);
  if (run.thread) {
    WaitForSingleObject(run.thread, INFINITE);
    CloseHandle(run.thread);
    run.thread = nullptr;
  }
  DecrementStopFlag(&run.takeover);
  memcpy(to->szHost, from->szHost, sizeof to->szHost);
  to->nPort = from->nPort;
  memcpy(to->szUrlPath, from->szUrlPath, sizeof to->szUrlPath);
  memcpy(to->szUser, from->szUser, sizeof to->szUser);
  memcpy(to->szPassword, from->szPassword, sizeof to->szPassword);
  to->nProtocol = from->nProtocol;
  // On the lender's mirror it is expected to go as fast as the lender did, until its own first
  // read says otherwise: the next range to finish does not take it over again at once.
  to->SetSpeed(from->GetSpeed());
  run.fruitless = 0;
  StartRange(slow);
}

// A range waiting since its mirror was given up; -1 when none.
int CDownN1::GivenUpRange() const {
  for (size_t i = 0; i < m_runs.size(); ++i) {
    if (m_runs[i].state == RangeRun::kGivenUp) return static_cast<int>(i);
  }
  return -1;
}

// A finished range whose mirror served it whole and has not yet been handed on; -1 when none.
// Each lends once, so a mirror that has died since cannot keep a range going round for ever.
int CDownN1::LenderFor(size_t givenUp) const {
  for (size_t i = 0; i < m_segments.size(); ++i) {
    if (i != givenUp && !m_runs[i].lent && m_runs[i].state == RangeRun::kFinished &&
        m_segments[i]->Complete() && m_segments[i]->Transfers()) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

void CDownN1::WaitForAnyRange() {
  std::vector<HANDLE> live;
  for (const RangeRun& run : m_runs) {
    if (run.state == RangeRun::kRunning && run.thread) live.push_back(run.thread);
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
  for (RangeRun& run : m_runs) {
    if (!run.thread) continue;
    WaitForSingleObject(run.thread, INFINITE);
    CloseHandle(run.thread);
    run.thread = nullptr;
  }
}
