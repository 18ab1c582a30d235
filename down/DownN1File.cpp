// One file of a segmented download: its ranges from the resume log or a new layout over the
// mirrors, the progress timer, and the end of the download.
#include "down/DownN1.h"

#include <cstring>

#include "down/ConfirmedOpen.h"
#include "down/DownGlobals.h"
#include "down/DownLog.h"
#include "down/DownSegment.h"
#include "down/ProgressTimer.h"
#include "down/ResumeLog.h"
#include "down/net/Url.h"
#include "helpers/ProtectedFolder.h"

namespace {

// The file is never sized in advance; a longer file of an earlier download keeps its tail
// unless it is cut to the size of this one.
bool CutToSize(HANDLE file, long long size) {
  FILE_END_OF_FILE_INFO end;
  end.EndOfFile.QuadPart = size;
  return SetFileInformationByHandle(file, FileEndOfFileInfo, &end, sizeof end) != 0;
}

// Splits a mirror line into the entry's host, port, path (and ftp user and password). Its
// protocol (1 http, 2 ftp), or 0 when it does not split.
int SplitMirror(const std::string& url, DownFileEntry* entry) {
  int protocol = JudgeProtocol(url.c_str());
  if (protocol == 1) {
    return SplitHttpUrl(url.c_str(), entry->szHost, &entry->nPort, entry->szUrlPath) == 1 ? 1 : 0;
  }
  if (protocol == 2) {
    return SplitFtpUrl(url.c_str(), entry->szHost, &entry->nPort, entry->szUrlPath,
                       entry->szUser, entry->szPassword) == 0 ? 2 : 0;
  }
  return 0;
}

// A mirror of this call: the parts of one split line.
struct Mirror {
  int protocol;
  DownFileEntry parts;
};

bool Serves(const Mirror& m, const DownSegment* r) {
  return m.protocol == r->nProtocol && m.parts.nPort == r->nPort &&
         strcmp(m.parts.szHost, r->szHost) == 0 && strcmp(m.parts.szUrlPath, r->szUrlPath) == 0;
}

void Assign(const Mirror& m, DownSegment* r) {
  r->nProtocol = m.protocol;
  strcpy(r->szHost, m.parts.szHost);
  r->nPort = m.parts.nPort;
  strcpy(r->szUrlPath, m.parts.szUrlPath);
  strcpy(r->szUser, m.parts.szUser);
  strcpy(r->szPassword, m.parts.szPassword);
}

}  // namespace

int CDownN1::DownFile(HWND hWnd, int nElapse) {
  if (m_vecEntries.empty()) return 0;
  DownFileEntry& entry = m_vecEntries[0];
  if (entry.vecUrls.empty() || entry.llSize <= 0) return 0;

  m_progress.llTotal = entry.llSize;
  std::string outputPath = std::string(entry.szDir) + entry.szName;
  WriteLog("%s\n", outputPath.c_str());
  // The output file in the target folder (made and held by the argument check), confirmed to be
  // its path: a link there is refused, and nothing is made through one.
  m_hOutput = OpenOrCreateConfirmed(outputPath.c_str(), GENERIC_WRITE, 0,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
  if (m_hOutput == INVALID_HANDLE_VALUE) {
    WriteLog("CreateFile error: %d\n", static_cast<int>(GetLastError()));
    return 0;
  }
  entry.hFile = m_hOutput;
  LARGE_INTEGER size;
  long long fileSize = GetFileSizeEx(m_hOutput, &size) ? size.QuadPart : 0;

  long long resumed = ResumeRanges(&entry, outputPath, fileSize);
  if (resumed < 0 && !LayOutRanges(&entry, outputPath)) {
    CloseBeforeRunning();
    return 0;
  }
  PrepareRanges(m_hOutput);
  if (resumed >= 0) {
    bool allComplete = true;
    for (DownSegment* r : m_segments) allComplete = allComplete && r->Complete();
    if (allComplete) {
      WriteLog("has down\n");
      bool cut = CutToSize(m_hOutput, entry.llSize);
      CloseBeforeRunning();  // the log stays: the file is complete by it
      return cut ? 1 : 0;
    }
    m_progress.nPercent = static_cast<int>(static_cast<double>(resumed) /
                                           static_cast<double>(entry.llSize) * 100);
  }

  if (hWnd) {
    m_timerCtx.hWnd = hWnd;
    m_progress.bRunning = 1;
    m_uTimer = StartProgressTimer(&m_timerCtx, nElapse);
    if (!m_uTimer) {
      CloseBeforeRunning();
      return 0;
    }
  }
  return Finish(outputPath);
}

// The ranges of an earlier, interrupted download of this file, when its log fits: their bytes
// count as done. -1 without a usable log.
long long CDownN1::ResumeRanges(DownFileEntry* entry, const std::string& outputPath,
                                long long fileSize) {
  if (!loadlog(outputPath.c_str(), entry->llSize, fileSize, &m_segments)) return -1;
  ServeLoggedRangesFromThisCall(*entry);
  long long resumed = 0;
  for (DownSegment* r : m_segments) resumed += r->llDone;
  EnterCriticalSection(&m_progress.lock);
  m_progress.llDone += resumed;
  LeaveCriticalSection(&m_progress.lock);
  return resumed;
}

// The mirrors saved in a log may be gone (a redirect's signed address expires, a host is
// retired): an unfinished range keeps its saved mirror only while this call lists it, the
// others take this call's mirrors in turn. Places, lengths and bytes done stay as logged.
void CDownN1::ServeLoggedRangesFromThisCall(const DownFileEntry& entry) {
  std::vector<Mirror> mirrors;
  for (const std::string& url : entry.vecUrls) {
    Mirror m{0, DownFileEntry()};
    m.protocol = SplitMirror(url, &m.parts);
    if (m.protocol) mirrors.push_back(m);
  }
  if (mirrors.empty()) return;
  size_t next = 0;
  for (DownSegment* r : m_segments) {
    if (r->Complete()) continue;
    bool listed = false;
    for (const Mirror& m : mirrors) listed = listed || Serves(m, r);
    if (listed) continue;
    Assign(mirrors[next++ % mirrors.size()], r);
    updatelog(r);
  }
}

// One range per mirror that splits: range i of k starts at i * (size / k), the last one takes
// the rest. Writes the new log. False when no mirror could be split or the log's path is a link.
bool CDownN1::LayOutRanges(DownFileEntry* entry, const std::string& outputPath) {
  for (const std::string& url : entry->vecUrls) {
    int protocol = SplitMirror(url, entry);
    if (!protocol) {
      WriteLog("SplitUrl error: %s", url.c_str());
      continue;
    }
    DownSegment* r = new DownSegment(*entry, &m_progress, m_nReadSize, AddProgressBytes);
    r->nProtocol = protocol;
    m_segments.push_back(r);
  }
  if (m_segments.empty()) return false;
  long long count = static_cast<long long>(m_segments.size());
  long long piece = entry->llSize / count;
  for (long long i = 0; i < count; ++i) {
    m_segments[i]->llStart = i * piece;
    m_segments[i]->llLength = i == count - 1 ? entry->llSize - i * piece : piece;
  }
  // A log that cannot be written only costs the resume; a link in its place fails the download.
  if (!createlog(outputPath.c_str(), m_segments) && GetLastError() == kErrorLinkOnPath) {
    WriteLog("CreateFile error: %d\n", static_cast<int>(kErrorLinkOnPath));
    return false;
  }
  return true;
}

// Hands every range the download's shared parts: stop flag, progress, output file, counter.
void CDownN1::PrepareRanges(HANDLE output) {
  m_nSegCount = static_cast<int>(m_segments.size());
  for (DownSegment* r : m_segments) {
    r->pObjStop = &m_nStop;
    r->pProgress = &m_progress;
    r->hFile = output;
    r->pfnOnBytes = AddProgressBytes;
    r->llDoneAtStart = r->llDone;
  }
}

// Closes the log (it stays on disk) and the output file and frees the ranges of a download that
// ends without running them: it could not start, or the log says it is complete.
void CDownN1::CloseBeforeRunning() {
  closelog(m_segments);
  FreeRanges();
  CloseHandle(m_hOutput);
  m_hOutput = INVALID_HANDLE_VALUE;
}

// Runs the ranges, then ends the download: releases the idle threads, closes the log (deleted
// once the file is complete), sends the final message and closes the file.
int CDownN1::Finish(const std::string& outputPath) {
  RunRanges();
  SetEvent(m_hDoneEvent);
  WaitForAllRanges();
  closelog(m_segments);
  bool complete = !m_segments.empty();
  for (DownSegment* r : m_segments) complete = complete && r->Complete();
  FreeRanges();
  complete = complete && CutToSize(m_hOutput, m_progress.llTotal);
  if (complete) deletelog(outputPath.c_str());
  if (m_uTimer) {
    StopProgressTimer(m_uTimer);
    m_uTimer = 0;
    SendFinalProgress(&m_timerCtx, complete);
  }
  CloseHandle(m_hOutput);
  m_hOutput = INVALID_HANDLE_VALUE;
  WriteLog("quit\n");
  return complete ? 1 : 0;
}

void CDownN1::FreeRanges() {
  for (DownSegment* r : m_segments) delete r;
  m_segments.clear();
}
