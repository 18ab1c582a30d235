// The segmented multi-mirror download of one file behind NN_Down_n1: every mirror that reports
// the file's size serves one byte range on a thread of its own, straight into the output file,
// with a resume log beside it, restarts of failed ranges and takeover of slow ones.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <string>
#include <vector>

#include "down/DownBase.h"

struct DownSegment;

class CDownN1 : public CDownBase {
 public:
  CDownN1();
  ~CDownN1() override;

  // Checks the arguments, probes every mirror of the CRLF-separated list szUrl and downloads
  // the file into the folder szPath (a 260-byte buffer; a backslash is appended there).
  // 1 when the file is complete, 0 otherwise. The done event is set on every way out.
  int Down(const char* szUrl, char* szPath, HWND hWnd, int nId, int nElapse);
  // Resumes the ranges of the resume log or lays new ones out, runs them to the end and sends
  // the final progress message. 1 complete, 0 otherwise.
  int DownFile(HWND hWnd, int nElapse);

 private:
  int ProbeMirrors(const char* szUrl, DownFileEntry* entry);
  bool LayOutRanges(DownFileEntry* entry, const std::string& outputPath);
  long long ResumeRanges(DownFileEntry* entry, const std::string& outputPath, long long fileSize);
  void ServeLoggedRangesFromThisCall(const DownFileEntry& entry);
  void PrepareRanges(HANDLE output);
  // How the main loop sees one range (same order as m_segments).
  struct RangeRun {
    enum State {
      kRunning,   // a transfer thread works on it (or waits out its restart delay)
      kGivenUp,   // its mirror gave nothing kMaxFruitlessRounds times: it waits, without a
                  // thread, for a finished range to lend it its mirror
      kFinished,  // complete, or nothing to transfer it by
    };
    State state = kRunning;
    HANDLE thread = nullptr;    // the transfer thread while running
    int takeover = 0;           // the range's own stop flag (its pTakeover)
    int fruitless = 0;          // restarts in a row that brought no byte
    long long doneAtRun = 0;    // llDone when the current thread started
    bool lent = false;          // finished, and its mirror was handed on once
  };

  void RunRanges();
  size_t CountRanges(RangeRun::State state) const;
  void StartRange(size_t index);
  void TakeOver(size_t finished, size_t slow);
  int GivenUpRange() const;
  int LenderFor(size_t givenUp) const;
  void WaitForAnyRange();
  void WaitForAllRanges();
  void FreeRanges();
  void CloseBeforeRunning();
  int Finish(const std::string& outputPath);

  std::vector<DownSegment*> m_segments;  // one per byte range, in file order
  std::vector<RangeRun> m_runs;          // the loop's view of each range, in the same order
  UINT m_uTimer;                         // the progress timer, 0 when none runs
  HANDLE m_hOutput;                      // the output file, overlapped
};
