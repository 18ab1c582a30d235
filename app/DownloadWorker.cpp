// Runs on the download worker thread: version and part list, the archive's transfer and
// verification, the part-list worker's start and the extraction. Window operations go to the UI
// thread in order (PostToUi).
#include "app/DownloadWorker.h"

#include <winsock2.h>
#include <process.h>

#include <memory>

#include "app/AttemptPaths.h"
#include "app/CheckThreads.h"
#include "app/ErrorCodes.h"
#include "app/ExtractionOutcome.h"
#include "app/MainDlg.h"
#include "app/PartList.h"
#include "app/PartListWorker.h"
#include "app/PartNames.h"
#include "app/PathText.h"
#include "app/WorkflowMoments.h"
#include "app/WorkflowTrace.h"
#include "archive/Rv7z.h"
#include "down/DownApi.h"
#include "down/net/HttpFetch.h"
#include "helpers/ConfirmedFile.h"
#include "helpers/FileHelpers.h"
#include "helpers/StringConv.h"

namespace {

const int kVersionBufferBytes = 260;
const size_t kMaxVersionChars = 64;
const int kPartListId = 10;
const int kArchiveId = 1;
const double kMiB = 1048576.0;
const wchar_t kArchiveNameW[] = L"lumora.7z";

bool IsVersionChar(wchar_t c) {
  return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') ||
         c == L'.' || c == L'-' || c == L'_';
}

// The moments after each fetch of the version file, by base (1 to 4).
const char* const kVersionFetched[] = {"version-fetched-1", "version-fetched-2", "version-fetched-3",
                                       "version-fetched-4"};

}  // namespace

std::atomic<unsigned> g_partsStartDelayMs{0};

std::wstring ParseVersionText(const char* body, int length) {
  if (!body || length <= 0) return std::wstring();
  std::string text(body, static_cast<size_t>(length));
  text = text.substr(0, text.find('\0'));
  std::wstring version = StringToWString(text);
  for (size_t at; (at = version.find(L"\r\n")) != std::wstring::npos;) version.erase(at, 2);
  if (version.empty() || version.size() > kMaxVersionChars) return std::wstring();
  for (wchar_t c : version)
    if (!IsVersionChar(c)) return std::wstring();
  return version;
}

bool RavelinDownloaderDlg::FetchVersionAndPartList(const DownloadThreadParam& p) {
  if (GetVersion().IsEmpty()) {
    const wchar_t* bases[] = {m_szDomainUrl, m_szDomainUrlHttp, m_szSourceIp, m_szSourceIpHttp};
    for (int i = 0; i < 4; ++i) {
      if (Overtaken(p)) return false;
      char buffer[kVersionBufferBytes] = {};
      int length = 0;
      std::wstring url = std::wstring(bases[i]) + L"version.dat";
      HttpDownToBuffer(url.c_str(), buffer, &length, kVersionBufferBytes);
      AtWorkflowMoment(kVersionFetched[i]);
      // A stop made during the fetch: no further base, no report; Continue fetches anew.
      if (Overtaken(p)) return false;
      std::wstring version = ParseVersionText(buffer, length);
      if (!version.empty()) {
        SetVersion(version.c_str());
        break;
      }
      if (i == 1)
        PostUnlessOvertaken(p, "report of the version's main bases", [](RavelinDownloaderDlg& w) {
          w.ReportError(kErrorTransfer);
        });
      if (i == 3) {
        PostUnlessOvertaken(p, "report of no version", [](RavelinDownloaderDlg& w) {
          w.ReportError(kErrorNoVersionFallback);
          w.ReportError(kErrorNoVersion);
        });
        return false;
      }
    }
  }
  if (m_vecParts.empty()) {
    // A list left by an earlier run may be another version's with the same size: the engine
    // would keep it, so the first fetch of a process always starts without it. Its temporary
    // copy goes too: the engine would resume it, splicing another version's head onto this one.
    std::wstring list = CollapseBackslashes(p.szTmpDir + L"\\" + kPartListName);
    DeleteFileConfirmed(list);
    DeleteFileConfirmed(list + kEngineTempSuffix);
    CString tail = L"/";
    tail += kPartListName;
    tail += L"\r\n";
    CString version = GetVersion();
    if (!DownloadPartListFile(p, CString(m_szDomainUrl) + version + tail) &&
        !DownloadPartListFile(p, CString(m_szSourceIp) + version + tail)) {
      ReportNoPartList(p);
      return false;
    }
  }
  // A part file this folder cannot name would fail every transfer: no usable list here.
  if (!PartFilesFit(m_vecParts, p.szInstallDir)) {
    ReportNoPartList(p);
    return false;
  }
  return true;
}

void RavelinDownloaderDlg::ReportNoPartList(const DownloadThreadParam& p) {
  PostUnlessOvertaken(p, "report of no part list", [](RavelinDownloaderDlg& w) { w.ReportError(kErrorNoPartList); });
}

bool RavelinDownloaderDlg::DownloadPartListFile(const DownloadThreadParam& p, const CString& url) {
  if (url.IsEmpty() || p.szTmpDir.empty()) return false;
  if (CallEngine(p, url.str(), p.szTmpDir, nullptr, kPartListId) != 1) return false;
  PartRecords parts;
  if (!ParsePartList(p.szTmpDir, &parts) || parts.empty()) return false;
  double archiveMB = 0, partsMB = 0;
  CStringArray archiveFiles, partFiles;
  for (const PartRecord& record : parts) {
    CString entry;
    entry.Format(L"%d/%s", record.nDir, StringToWString(record.strName).c_str());
    switch (ClassifyPartName(record.strName)) {
    case PartClass::kArchive:
      archiveMB = record.dSize / kMiB;
      archiveFiles.Add(entry);
      break;
    case PartClass::kPart:
      partsMB += record.dSize / kMiB;
      partFiles.Add(entry);
      break;
    case PartClass::kOther:
      break;
    }
  }
  // One download worker runs at a time and nothing reads these before the list is known.
  m_vecParts = std::move(parts);
  m_arrArchiveFiles.Copy(archiveFiles);
  m_arrPartFiles.Copy(partFiles);
  m_dArchiveMB = archiveMB;
  m_dPartsMB = partsMB;
  m_dTotalMB = partsMB + archiveMB;
  return true;
}

int RavelinDownloaderDlg::DownloadArchive(const DownloadThreadParam& p, const std::wstring& path) {
  std::wstring list;
  for (int i = 0; i < m_arrArchiveFiles.GetSize(); ++i)
    list += p.szUrlBase + m_arrArchiveFiles[i].str() + L"\r\n";
  if (FileExists(path.c_str())) {
    HashSlot slot;
    slot.path = path;
    slot.present = true;
    slot.expected = GetExpectedHash(m_vecParts, kArchiveNameW);
    slot.expectedSize = GetExpectedSize(m_vecParts, kArchiveNameW);
    slot.verifier = &m_verifier;
    m_bArchiveHashing = true;
    RunThreadGroup(&HashThread, {&slot});
    m_bArchiveHashing = false;
    AtWorkflowMoment("archive-hashed");
    if (slot.check.matched) {
      m_verifier.Remember(path, slot.check);
      double size = slot.expectedSize;
      PostToUi([size](RavelinDownloaderDlg& w) { w.SetPresent(kArchiveName, size); });
    } else {
      m_verifier.RemoveFile(path);
    }
  }
  SetStartBusy(m_bArchiveBusy, true);
  int r = CallEngine(p, list, p.szTmpDir, p.hWnd, kArchiveId);
  SetStartBusy(m_bArchiveBusy, false);
  return r;
}

void RavelinDownloaderDlg::SetStartBusy(std::atomic<bool>& flag, bool busy) {
  TraceWorkflow("%s %s", &flag == &m_bArchiveBusy ? "archive transfer" : "extraction", busy ? "busy" : "done");
  {
    std::lock_guard<std::mutex> lock(m_startLock);
    flag = busy;
  }
  if (!busy) TakeOverPendingStart();
}

void RavelinDownloaderDlg::ExtractionDone() {
  m_bExtracted = true;
  m_bDownloaded = true;
  // The extraction's progress messages may still wait behind the hand-over of actions queued
  // before them: its last values reach the window before the finish writes them.
  PostToUi([](RavelinDownloaderDlg& w) {
    w.OnDecompressProgress(reinterpret_cast<WPARAM>(&w.m_extractProgress), kDecompressProgressTag);
  });
  FinishInstall();
}

void RavelinDownloaderDlg::TakeOverPendingStart() {
  std::shared_ptr<DownloadThreadParam> param;
  HANDLE self = nullptr;
  {
    std::lock_guard<std::mutex> lock(m_startLock);
    if (!m_pendingStart || m_bArchiveBusy || m_bExtractBusy || InstallComplete()) return;
    param = std::move(m_pendingStart);
    TraceWorkflow("start kept for later taken over");
    // The new worker waits until this one has ended.
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self,
                    SYNCHRONIZE, FALSE, 0);
    HANDLE started = StartWorker(&DownloadWorker, param, self);
    if (started) {
      if (m_hWorkerThread) CloseHandle(m_hWorkerThread);
      m_hWorkerThread = started;
    }
  }
}

void RavelinDownloaderDlg::RestartWithoutArchive(const DownloadThreadParam& p, const std::wstring& archivePath,
                                                 const wchar_t* errorType) {
  m_bDownloaded = false;
  m_verifier.RemoveFile(archivePath);
  PostToUi([](RavelinDownloaderDlg& w) { w.SetPresent(kArchiveName, 0); });  // the display follows the disk
  PostUnlessOvertaken(p, "restart without the archive", [errorType](RavelinDownloaderDlg& w) {
    w.OnPause();
    w.StartDownload(false, false);
    w.ReportError(errorType);
  });
}

void RavelinDownloaderDlg::AfterFailedExtraction(const DownloadThreadParam& p, ExtractionOutcome outcome,
                                                 const std::wstring& archivePath) {
  m_bExtracted = false;
  switch (outcome) {
    case ExtractionOutcome::kDriveFull:
      // The archive passed its check, so it stays for the next attempt.
      m_bDownloaded = false;
      PostUnlessOvertaken(p, "free-space box after the extraction",
                          [](RavelinDownloaderDlg& w) { w.OnExtractionOutOfSpace(); });
      break;
    case ExtractionOutcome::kKeepAndPause:
      // It stays; Continue extracts it again without fetching it.
      m_bDownloaded = false;
      PostUnlessOvertaken(p, "pause after the extraction", [](RavelinDownloaderDlg& w) {
        w.OnPause();
        w.ReportError(kErrorExtraction);
      });
      break;
    case ExtractionOutcome::kFetchAgain:
      RestartWithoutArchive(p, archivePath, kErrorExtraction);
      break;
  }
}

void RavelinDownloaderDlg::StartPartsWorker(const std::shared_ptr<DownloadThreadParam>& param) {
  // The flag comes first: a part-list worker that finds every part present finishes at once,
  // and when the extraction was done before, its finish is the only one to come.
  m_bDownloaded = true;
  if (unsigned ms = g_partsStartDelayMs) Sleep(ms);
  // Part-list workers run one after another: the new one waits for the one started before.
  HANDLE previousParts = m_hPartsThread;
  m_hPartsThread = StartWorker(&PartListWorker, param, previousParts);
}

unsigned DownloadWorker(const std::shared_ptr<DownloadThreadParam>& param) {
  if (!param || !param->pDlg) return 0;
  const DownloadThreadParam& p = *param;
  RavelinDownloaderDlg& d = *p.pDlg;

  if (!d.FetchVersionAndPartList(p)) {
    TraceWorkflow("download worker: no version or part list");
    d.PostUnlessOvertaken(p, "paused look after the pre-check", [](RavelinDownloaderDlg& w) { w.ShowPausedState(0); });
    return 0;
  }
  std::wstring archivePath = CollapseBackslashes(p.szTmpDir + L"\\" + kArchiveNameW);
  AtWorkflowMoment("archive-step");
  if (d.Overtaken(p)) return 0;
  // An archive extracted before (this attempt restarts for the parts) is neither probed nor
  // fetched again: the finish may remove it at any moment.
  if (!d.m_bExtracted) {
    int r = d.DownloadArchive(p, archivePath);
    TraceWorkflow("download worker: archive transfer %d", r);
    if (r == RavelinDownloaderDlg::kEngineStopped || d.Overtaken(p)) return 0;  // a pause stopped it
    if (r != 1) {
      d.m_bDownloaded = false;
      d.RestartFromFallback(p, {kErrorTransfer, kErrorArchiveTransfer});
      return 0;
    }

    VerifySlot slot;
    slot.name = kArchiveNameW;
    slot.path = archivePath;
    slot.verifier = &d.m_verifier;
    d.m_bArchiveHashing = true;
    RunThreadGroup(&VerifyThread, {&slot});
    d.m_bArchiveHashing = false;
    TraceWorkflow("download worker: archive check %d", slot.result);
    // Paused during the check: what it found waits for Continue, which checks again (a match
    // is in the hash cache).
    if (d.Overtaken(p)) return 0;
    if (slot.result != 1) {
      d.RestartWithoutArchive(p, slot.path, kErrorArchiveCheck);
      return 0;
    }
  }

  d.StartPartsWorker(param);
  double archiveSize = GetExpectedSize(d.m_vecParts, kArchiveNameW);
  d.PostToUi([archiveSize](RavelinDownloaderDlg& w) {
    w.SetPresent(kArchiveName, archiveSize);  // the verified archive counts whole
    w.m_barExtract.SetMode(2);
  });
  if (d.m_bExtracted) return 0;

  CDeCompressProgress progress;
  progress.Init(p.hWnd, &d.m_extractProgress, p.szInstallDir.c_str(), kUninstallListName);
  d.SetStartBusy(d.m_bExtractBusy, true);
  AtWorkflowMoment("extraction-step");
  Rv7zFailure failure = Rv7zFailure::kNone;
  int extracted = rv7zWithCause(WStringToString(p.szInstallDir).c_str(), WStringToString(archivePath).c_str(),
                                &progress, &failure);
  d.SetStartBusy(d.m_bExtractBusy, false);
  TraceWorkflow("download worker: extraction %d (cause %d)", extracted, static_cast<int>(failure));
  d.m_bExtracting = false;
  if (extracted == 0) {
    d.ExtractionDone();
    return 0;
  }
  d.AfterFailedExtraction(p, OutcomeOfFailedExtraction(failure), archivePath);
  return 0;
}
