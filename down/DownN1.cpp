// The mirror list of a segmented download: argument checks, the file name, and the size probe
// that every mirror must pass.
#include "down/DownN1.h"

#include <cstring>

#include "down/DownGlobals.h"
#include "down/DownLog.h"
#include "down/DownSegment.h"
#include "down/ProgressTimer.h"
#include "down/RemoteSize.h"
#include "down/net/Url.h"

namespace {

// The buffers of a mirror line (host and path of 1024 bytes) hold lines of 1023 characters.
const size_t kMaxMirrorLine = 1023;

}  // namespace

CDownN1::CDownN1() : m_uTimer(0), m_hOutput(INVALID_HANDLE_VALUE) { m_nConnPerUrl = 1; }

CDownN1::~CDownN1() {
  // Every way out of DownFile has released these; this only guards against a missed one.
  StopProgressTimer(m_uTimer);
  if (m_hOutput != INVALID_HANDLE_VALUE) CloseHandle(m_hOutput);
  FreeRanges();
}

int CDownN1::Down(const char* szUrl, char* szPath, HWND hWnd, int nId, int nElapse) {
  m_progress.nId = nId;
  int result = 0;
  if (CheckDownArguments(szUrl, szPath)) {
    DownFileEntry entry;
    strcpy(entry.szDir, szPath);
    if (ProbeMirrors(szUrl, &entry) && !ReadStopFlag(&m_nStop)) {
      m_nUrlCount = static_cast<int>(entry.vecUrls.size());
      m_vecEntries.push_back(entry);
      result = DownFile(hWnd, nElapse);
    }
  }
  SetEvent(m_hDoneEvent);  // a stop call waiting for this download returns now
  return result;
}

// Names the file after the last "/" of the list and keeps every mirror line whose size equals
// the first answering one's. 0 when the list is unusable (the reason is logged).
int CDownN1::ProbeMirrors(const char* szUrl, DownFileEntry* entry) {
  int lastSlash = StrFindLast(szUrl, "/");
  if (lastSlash < 0) {
    WriteLog("input szUrl error\n");
    return 0;
  }
  const char* name = szUrl + lastSlash + 1;
  const char* nameEnd = strstr(name, "\r\n");
  size_t nameLength = nameEnd ? static_cast<size_t>(nameEnd - name) : strlen(name);
  if (strlen(entry->szDir) + nameLength >= sizeof entry->szName) {
    WriteLog("input szUrl error\n");  // the output path would not fit its buffer
    return 0;
  }
  memcpy(entry->szName, name, nameLength);
  entry->szName[nameLength] = '\0';
  if (!strstr(szUrl, "\r\n")) {
    WriteLog("no find \\r\\n\n");
    return 0;
  }

  const char* line = szUrl;
  for (;;) {
    const char* end = strstr(line, "\r\n");
    std::string text = end ? std::string(line, end) : std::string(line);
    if (!end && text.empty()) break;
    bool usable = text.find('/') != std::string::npos && text.size() <= kMaxMirrorLine;
    if (!usable) {
      WriteLog("input szUrl error\n");
      if (end) return 0;  // a bad line inside the list spoils it; a bad tail is dropped
      break;
    }
    long long size = GetRemoteSize(text.c_str(), &m_nStop);
    // The first mirror that answers sets the size: a dead mirror early in the list must not
    // sink a download that the others can serve.
    if (entry->llSize <= 0 && size > 0) entry->llSize = size;
    if (size > 0 && size == entry->llSize) {
      entry->vecUrls.push_back(text);
    } else {
      WriteLog("size equal fail: %s", text.c_str());
    }
    if (!end) break;
    line = end + 2;
  }
  return 1;
}
