// Runs on the part-list worker thread: the part files hashed when present, fetched in one
// transfer call, written into the uninstall list and verified, all in parallel threads per file.
#include "app/PartListWorker.h"

#include <winsock2.h>
#include <process.h>

#include <memory>

#include "app/CheckThreads.h"
#include "app/ErrorCodes.h"
#include "app/MainDlg.h"
#include "app/PartList.h"
#include "app/PartNames.h"
#include "app/PathText.h"
#include "app/WorkflowMoments.h"
#include "app/WorkflowTrace.h"
#include "down/DownApi.h"
#include "helpers/FileHelpers.h"
#include "helpers/StringConv.h"

namespace {

struct PartFile {
  std::wstring name;
  std::wstring path;
  std::wstring urlLine;
};

std::vector<PartFile> PartFilesOf(const CStringArray& entries, const DownloadThreadParam& p) {
  std::vector<PartFile> files;
  for (const CString& entry : entries) {
    PartFile f;
    int slash = entry.ReverseFind(L'/');
    f.name = entry.Mid(slash + 1).str();
    f.path = CollapseBackslashes(p.szInstallDir + L"\\" + f.name);
    f.urlLine = p.szUrlBase + entry.str() + L"\r\n";
    files.push_back(f);
  }
  return files;
}

}  // namespace

int RavelinDownloaderDlg::DownloadParts(const DownloadThreadParam& p, int nId) {
  if (p.szInstallDir.empty() || p.szUrlBase.empty() || !p.hWnd) return -1;
  std::vector<PartFile> files = PartFilesOf(m_arrPartFiles, p);
  std::vector<HashSlot> slots(files.size());
  std::vector<void*> present;
  std::wstring list;
  for (size_t i = 0; i < files.size(); ++i) {
    list += files[i].urlLine;
    if (!FileExists(files[i].path.c_str())) continue;
    slots[i].path = files[i].path;
    slots[i].present = true;
    slots[i].expected = GetExpectedHash(m_vecParts, files[i].name);
    slots[i].expectedSize = GetExpectedSize(m_vecParts, files[i].name);
    slots[i].verifier = &m_verifier;
    present.push_back(&slots[i]);
  }
  m_bPartsHashing = true;
  RunThreadGroup(&HashThread, present);  // every thread has ended when it returns
  m_bPartsHashing = false;
  AtWorkflowMoment("parts-hashed");

  bool allPresent = true;
  for (size_t i = 0; i < files.size(); ++i) {
    double size = 0;
    if (slots[i].present) {
      if (slots[i].check.matched) {
        m_verifier.Remember(files[i].path, slots[i].check);
        size = slots[i].expectedSize;
      } else {
        // The engine would keep a wrong file that merely has the remote size.
        m_verifier.RemoveFile(files[i].path);
      }
    }
    std::string name = WStringToString(files[i].name);
    PostToUi([name, size](RavelinDownloaderDlg& w) { w.SetPresent(name, size); });
    if (size <= 0) allPresent = false;  // a part listed with size 0 is always handed over
  }
  if (allPresent) return 2;

  m_bPartsBusy = true;
  int r = CallEngine(p, list, p.szInstallDir, p.hWnd, nId);
  m_bPartsBusy = false;
  return r;
}

unsigned PartListWorker(const std::shared_ptr<DownloadThreadParam>& param) {
  if (!param || !param->pDlg) return 0;
  const DownloadThreadParam& p = *param;
  RavelinDownloaderDlg& d = *p.pDlg;

  int r = d.DownloadParts(p, 0);
  TraceWorkflow("part-list worker: parts %d", r);
  std::vector<PartFile> files = PartFilesOf(d.m_arrPartFiles, p);
  for (const PartFile& f : files) AppendLineToFile(f.path.c_str(), p.szInstallDir.c_str(), kUninstallListName);

  if (r == 2) {
    AtWorkflowMoment("parts-checked");
    d.m_bChecked = true;
    d.FinishInstall();
    return 1;
  }
  if (r == 1) {
    std::vector<VerifySlot> slots(files.size());
    std::vector<void*> args;
    for (size_t i = 0; i < files.size(); ++i) {
      slots[i].name = files[i].name;
      slots[i].path = files[i].path;
      slots[i].verifier = &d.m_verifier;
      args.push_back(&slots[i]);
    }
    d.m_bPartsHashing = true;
    RunThreadGroup(&VerifyThread, args);  // every thread has ended when it returns
    d.m_bPartsHashing = false;
    size_t failed = 0;
    while (failed < slots.size() && slots[failed].result == 1) ++failed;
    TraceWorkflow("part-list worker: %u of %u parts passed their check before the first failure (if any)",
                  static_cast<unsigned>(failed), static_cast<unsigned>(slots.size()));
    if (failed == slots.size()) {
      // Verified parts count whole in the display, also those too small to have sent a sample.
      for (const PartFile& f : files) {
        std::string name = WStringToString(f.name);
        double size = GetExpectedSize(d.m_vecParts, f.name);
        d.PostToUi([name, size](RavelinDownloaderDlg& w) { w.SetPresent(name, size); });
      }
      AtWorkflowMoment("parts-checked");
      d.m_bChecked = true;
      d.FinishInstall();
      return 1;
    }
    // Paused during the check: the parts that failed are checked again after Continue.
    if (d.Overtaken(p)) return 0;
    // Only the first part that failed is reported and deleted (its bytes are wrong, whatever
    // comes after); the others are checked again by the next attempt. The reports, pause and
    // restart only while the start is not overtaken.
    std::string name = WStringToString(files[failed].name);
    bool c3 = IsC3PartName(name);
    d.m_verifier.RemoveFile(files[failed].path);
    d.m_bChecked = false;
    d.PostToUi([name](RavelinDownloaderDlg& w) { w.SetPresent(name, 0); });
    d.PostUnlessOvertaken(p, "restart after a part's check", [c3](RavelinDownloaderDlg& w) {
      w.ReportError(c3 ? kErrorC3PartCheck : kErrorPartCheck);
      w.OnPause();
      w.ReportError(c3 ? kErrorC3PartRestart : kErrorPartRestart);
      w.StartDownload(false, false);
    });
    return -1;
  }
  if (r == RavelinDownloaderDlg::kEngineStopped || d.Overtaken(p)) return 0;  // a pause stopped the transfer
  d.m_bChecked = false;
  d.RestartFromFallback(p, {kErrorTransfer});
  return 0;
}
