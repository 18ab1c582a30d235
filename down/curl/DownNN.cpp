// Parsing of the URL list and the run of the per-file transfers of a many-file download.
#include "down/curl/DownNN.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "down/ConfirmedOpen.h"
#include "down/DownApi.h"
#include "down/DownGlobals.h"
#include "down/DownLog.h"
#include "down/curl/CurlDownThread.h"
#include "down/curl/FewThreads.h"
#include "down/curl/HttpsSize.h"
#include "down/net/Url.h"
#include "helpers/ConfirmedFile.h"
#include "helpers/ProtectedFolder.h"
#include "helpers/WindowsName.h"

namespace {

const size_t kMaxLine = 2047;   // a URL line and its terminator fit 2048 bytes
const size_t kMaxPath = kDownMaxPath;  // paths and request URLs fit the 260-byte fields
const int kUrlProtocolHttps = 3;
// Transfers at once. Under Wine every thread holds about a megabyte of its own, whatever its
// stack size, so a list of 200 files all at once peaked at 250 MB, and each live transfer holds
// its TLS read buffer (512 KiB): 64 keep a 200-file call near 130 MB, as fast as 80 (the Wine
// server's requests bound it, not the number live). A longer list's other files wait for a
// transfer of this call to end, on the thread that ran it.
const size_t kMaxLiveTransfers = 64;

int TransferType(const char* name, int started) {
  if (strcmp(name, "checkdownloadlist.dat") == 0) return 0;
  if (strcmp(name, "lumora.7z") == 0) return 1;
  return 2 + started;
}

// What the final file of an entry says before its transfer.
enum class FinalFile {
  kWhole,    // already there with the remote size
  kFetch,    // missing, or of another size (then deleted, unless the size is unknown)
  kRefused,  // a link where the final file goes (kErrorLinkOnPath): nothing is fetched for it
};

// Judges the final file through a handle confirmed to be its path; one of another size is
// deleted by a confirmed handle too.
FinalFile CheckFinalFile(const DownFileEntry& entry) {
  std::string path = std::string(entry.szDir) + entry.szName;
  HANDLE file = CreateFileConfirmed(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL);
  if (file == INVALID_HANDLE_VALUE) {
    return GetLastError() == kErrorLinkOnPath ? FinalFile::kRefused : FinalFile::kFetch;
  }
  LARGE_INTEGER size;
  BOOL sized = GetFileSizeEx(file, &size);
  CloseHandle(file);
  if (sized && size.QuadPart == entry.llSize) return FinalFile::kWhole;
  // A failed probe (-1) says nothing about the file: keep it, the transfer replaces it if
  // it completes.
  if (entry.llSize != -1) DeleteFileConfirmed(path);
  return FinalFile::kFetch;
}

// Fills the entry's final and temporary paths and makes the temporary file exist in the target
// folder (made and held by the argument check), confirmed to be its path: empty, or with the
// bytes of an earlier call (*created tells which). False (with the system's error,
// kErrorLinkOnPath for a link) when it cannot be made.
bool MakeTemporaryFile(DownFileEntry& entry, bool* created, DWORD* error) {
  snprintf(entry.szFinalPath, sizeof entry.szFinalPath, "%s%s", entry.szDir, entry.szName);
  snprintf(entry.szTempPath, sizeof entry.szTempPath, "%s%s", entry.szFinalPath, kDownTempSuffix);
  HANDLE file = OpenOrCreateConfirmed(entry.szTempPath, GENERIC_WRITE, 0, FILE_ATTRIBUTE_NORMAL, created);
  if (file == INVALID_HANDLE_VALUE) {
    *error = GetLastError();
    return false;
  }
  CloseHandle(file);
  return true;
}

}  // namespace

int CDownNN::Down(char* szUrl, char* szPath, HWND hWnd, int nId, int) {
  m_progress.nId = nId;
  int result = CheckDownArguments(szUrl, szPath) ? DownList(szUrl, szPath, hWnd) : 0;
  SetEvent(m_hDoneEvent);
  return result;
}

int CDownNN::DownList(const char* szUrl, const char* folder, HWND hWnd) {
  if (!strstr(szUrl, "\r\n")) {
    WriteLog("no find \\r\\n\n");
    return 0;
  }
  bool listOk = true;
  // A stop ends the listing too: no line is probed after it.
  auto listing = [&] { return listOk && !ReadStopFlag(&m_nStop); };
  const char* rest = szUrl;
  for (const char* end; listing() && (end = strstr(rest, "\r\n")); rest = end + 2) {
    listOk = AddLine(rest, end - rest, folder);
  }
  if (listing() && strchr(rest, '/')) listOk = AddLine(rest, strlen(rest), folder);
  // The lines before a bad one are measured and fetched all the same; the probes see the stop.
  if (!ReadStopFlag(&m_nStop)) {
    // The probes wait mostly on the network (the name, the connection, the server's answers);
    // the gate bounds their handshakes' computing, so they run as many at once as the list's
    // other steps.
    // Every line is an https URL shorter than a line buffer: its size is its HTTPS probe's.
    ForEachOnFewThreads(m_vecEntries.size(), [this](size_t i) {
      DownFileEntry& entry = m_vecEntries[i];
      double size = GetHttpsFileSize(entry.vecUrls.front().c_str(), &m_nStop, m_sessions.share());
      entry.llSize = static_cast<long long>(size);
    });
  }
  if (ReadStopFlag(&m_nStop)) m_vecEntries.clear();
  int result = DownFiles(hWnd);
  // The files before a bad line are fetched, but the list as a whole is not complete.
  return listOk ? result : 0;
}

bool CDownNN::AddLine(const char* text, size_t length, const char* folder) {
  if (length > kMaxLine) {
    WriteLog("input szUrl error\n");
    return false;
  }
  std::string line(text, length);
  size_t slash = line.rfind('/');
  if (slash == std::string::npos || JudgeProtocol(line.c_str()) != kUrlProtocolHttps) {
    WriteLog("input szUrl error\n");
    return false;
  }
  std::string name = line.substr(slash + 1);
  bool fits = strlen(folder) + name.size() + strlen(kDownTempSuffix) <= kMaxPath;
  bool unique = true;
  for (const DownFileEntry& other : m_vecEntries) {
    if (IsSameWindowsName(other.szName, name)) unique = false;
  }
  if (!fits || !unique || !IsPlainWindowsName(name)) {
    WriteLog("input szUrl error\n");
    return false;
  }

  DownFileEntry entry;
  strcpy(entry.szName, name.c_str());
  strcpy(entry.szDir, folder);
  entry.vecUrls.push_back(line);
  entry.llSize = -1;  // measured with the others once the list is read
  if (SplitHttpUrl(line.c_str(), entry.szHost, &entry.nPort, entry.szUrlPath) != 1 ||
      strlen("https:/") + strlen(entry.szUrlPath) > kMaxPath) {
    WriteLog("SplitHttpUrl error\n");
    return false;
  }
  m_vecEntries.push_back(entry);
  return true;
}

CurlTask* CDownNN::NewTask(DownFileEntry& entry, HWND hWnd, int started) {
  CurlTask* task = new CurlTask();
  task->pszTempPath = entry.szTempPath;
  task->pszFinalPath = entry.szFinalPath;
  snprintf(task->szRequestUrl, sizeof task->szRequestUrl, "https:/%s", entry.szUrlPath);
  task->hWnd = hWnd;
  task->bIncomplete = 1;
  task->pStop = &m_nStop;
  task->nType = TransferType(entry.szName, started);
  // The listing measured the file a moment ago: its thread asks again only when that failed.
  task->dRemoteSize = static_cast<double>(entry.llSize);
  return task;
}

int CDownNN::DownFiles(HWND hWnd) {
  if (m_vecEntries.empty()) {
    SetEvent(m_hDoneEvent);
    return 0;
  }
  // Every final file checked and every temporary file made first, several at once: each is a
  // round trip to the system, and the transfers of a long list waited for them one by one.
  size_t count = m_vecEntries.size();
  std::vector<char> whole(count, 0), made(count, 0), created(count, 0);  // one byte each: written at once
  std::vector<DWORD> error(count, 0);
  ForEachOnFewThreads(count, [&](size_t i) {
    FinalFile final = CheckFinalFile(m_vecEntries[i]);
    bool isNew = false;
    bool isMade = final == FinalFile::kFetch && MakeTemporaryFile(m_vecEntries[i], &isNew, &error[i]);
    if (final == FinalFile::kRefused) error[i] = kErrorLinkOnPath;
    whole[i] = final == FinalFile::kWhole;
    made[i] = isMade;
    created[i] = isNew;
  });
  // One transfer per file in list order, up to a file whose temporary file could not be made;
  // the files after it wait for the next call without a temporary file made for them here (a
  // final file of theirs with another size is already gone: the next call would delete it too).
  bool allStarted = true;
  for (size_t i = 0; i < count; ++i) {
    if (whole[i]) continue;
    if (allStarted && made[i]) {
      m_vecTasks.push_back(NewTask(m_vecEntries[i], hWnd, static_cast<int>(m_vecTasks.size())));
    } else if (allStarted) {
      WriteLog("CreateFile error: %d\n", static_cast<int>(error[i]));
      allStarted = false;
    } else if (created[i]) {
      DeleteFileConfirmed(m_vecEntries[i].szTempPath);
    }
  }
  ForEachOnThreads(m_vecTasks.size(), kMaxLiveTransfers,
                   [this](size_t k) { CurlDownThread(m_vecTasks[k], m_sessions.share()); });
  SetEvent(m_hDoneEvent);

  // After a temporary file could not be made, the files of the started transfers stay as they
  // are, complete or not: the next call moves or resumes them.
  bool complete = allStarted;
  for (CurlTask* task : m_vecTasks) {
    if (task->bIncomplete || !allStarted) {
      complete = false;
    } else if (!MoveFileConfirmed(task->pszTempPath, task->pszFinalPath, true)) {
      printf("%s, move to the final name failed: %d\n", task->pszTempPath,
             static_cast<int>(GetLastError()));
      complete = false;
    }
    delete task;
  }
  m_vecTasks.clear();
  return complete ? 1 : 0;
}
