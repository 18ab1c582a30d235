// The exported many-file download: NN_Down_nn.
#include <cstring>
#include <memory>
#include <new>

#include "down/DownApi.h"
#include "down/DownGlobals.h"
#include "down/DownList.h"
#include "down/DownLog.h"
#include "down/curl/CurlGlobal.h"
#include "down/curl/DownNN.h"

namespace {

// Returned instead of Down's result whenever UnlistDownload answers true.
const int kStoppedResult = -199;

}  // namespace

int __cdecl NN_Down_nn(const char* szUrl, const char* szPath, HWND hWnd, int nId, int nElapse) {
  if (!g_bWsaInit) {
    WriteLog("init fail");
    return 0;
  }
  WriteLog("NN_nn in --> id: %d", nId);

  int result = 0;
  // Down takes a writable buffer, so the caller's URL is copied here; a null URL reaches Down as
  // null.
  std::unique_ptr<char[]> url;
  if (szUrl) {
    url.reset(new (std::nothrow) char[strlen(szUrl) + 1]);
    // An allocation failure returns 0 without writing the closing log line.
    if (!url) return 0;
    strcpy(url.get(), szUrl);
  }
  char folder[260];
  if (!CopyDownFolder(szPath, folder)) {
    WriteLog("input szPath error\n");  // the folder and its backslash do not fit
  } else if (!EnsureCurlGlobal()) {
    WriteLog("curl init fail\n");
  } else {
    CDownNN* download = new CDownNN();
    download->m_progress.nId = nId;  // before listing, so that a stop call finds it
    ListDownload(download);
    // Down gets the folder copy that CopyDownFolder filled, or null when the caller gave no
    // folder.
    result = download->Down(url.get(), szPath ? folder : nullptr, hWnd, nId, nElapse);
    if (UnlistDownload(download)) result = kStoppedResult;
    // Freed only after UnlistDownload, so no stop call can still find it in the list.
    delete download;
  }
  WriteLog("NN_nn out <-- id: %d, exit: %d", nId, result);
  return result;
}
