// The write, progress and SSL-context callbacks of the engine's libcurl transfers.
#include "down/curl/CurlCallbacks.h"

#include <winsock2.h>
#include <windows.h>

#include <cstdio>

#include <openssl/ssl.h>

#include "down/ConfirmedOpen.h"
#include "down/CurlTask.h"
#include "down/DownGlobals.h"
#include "down/DownProgress.h"
#include "down/curl/CaBundle.h"

namespace {

const DWORD kSpeedPeriodMs = 5000;   // a speed sample (and a message) at most this often
const DWORD kReportPeriodMs = 4000;  // a message without a new speed sample after this long
// ... and then at most this often: libcurl calls the progress callback on every read, and each
// message is a synchronous refresh of the window (with a free-space query), so the last second
// of a speed period brought one per read (15 at 1 MiB/s, more the faster the transfer).
const DWORD kReportGapMs = 250;

CURLcode PrepareContext(void* sslCtx, bool verbose) {
  switch (AddCaBundleToContext(static_cast<SSL_CTX*>(sslCtx))) {
    case CaBundleResult::kNoResource:
      if (verbose) printf("get CA certificate error\n");
      return CURLE_FAILED_INIT;
    case CaBundleResult::kUnusable:
      return CURLE_ABORTED_BY_CALLBACK;
    case CaBundleResult::kOk:
      break;
  }
  // libcurl turns TLS 1.2 session tickets off, so a session resumes only where the server keeps
  // a session cache. With tickets, the other connections of a call resume its first session
  // (TlsSessions) against any server that issues them, and skip the certificate's verification:
  // it was verified once, and the session carries it.
  SSL_CTX_clear_options(static_cast<SSL_CTX*>(sslCtx), SSL_OP_NO_TICKET);
  // The transfers add TLS read-ahead on top of this (CurlDownThread); the size probes go
  // without, a HEAD's few records gain nothing from it.
  return CURLE_OK;
}

}  // namespace

size_t CurlWriteCallback(char* data, size_t size, size_t count, void* user) {
  CurlTask* task = static_cast<CurlTask*>(user);
  if (!task) return static_cast<size_t>(-1);
  if (!task->fp) {
    // Opened for update and placed at its end once, not in append mode: there the C library
    // asks for the file's end before every write, three system calls per record under Wine (and
    // a position query per write added one more). The thread that writes the file counts its
    // length itself. The file exists: the transfer measured it before asking for the rest. Its
    // handle is confirmed to be the temporary file's path: a link put there is never written.
    task->fp = OpenConfirmedForUpdate(task->pszTempPath);
    if (!task->fp) return static_cast<size_t>(-1);
    task->llFileBytes = _fseeki64(task->fp, 0, SEEK_END) == 0 ? _ftelli64(task->fp) : -1;
  }
  // Never past the remote size: a body longer than announced (or endless) would fill the disk.
  long long length = task->llFileBytes;
  long long room = static_cast<long long>(task->dRemoteSize) - length;
  unsigned long long bytes = static_cast<unsigned long long>(size) * count;
  if (length < 0 || room < 0 || bytes > static_cast<unsigned long long>(room)) {
    return static_cast<size_t>(-1);
  }
  size_t written = fwrite(data, size, count, task->fp);
  task->llFileBytes += static_cast<long long>(written * size);
  return written == count ? count : static_cast<size_t>(-1);
}

void SendCurlProgress(CurlTask* task) {
  task->llLastReportBytes = task->llCurrent;
  task->dwLastReportTick = GetTickCount();
  if (task->hWnd) {
    SendDownProgress(task->hWnd, reinterpret_cast<WPARAM>(task), kDownSampleTag);
  }
}

int CurlProgressCallback(void* user, curl_off_t, curl_off_t dlNow, curl_off_t, curl_off_t) {
  CurlTask* task = static_cast<CurlTask*>(user);
  if (!task) return 0;
  if (ReadStopFlag(task->pStop)) {
    if (task->fp) {
      fclose(task->fp);
      task->fp = nullptr;
    }
    return 1;
  }
  long long remote = static_cast<long long>(task->dRemoteSize);
  long long cur = task->llResumeFrom + dlNow;
  if (cur > remote) return 0;
  task->llCurrent = cur;

  DWORD now = GetTickCount();
  bool sampled = false;
  if (now - task->dwLastSpeedTick > kSpeedPeriodMs) {
    task->dSpeed = static_cast<double>(task->llCurrent - task->llLastSpeedBytes) /
                   static_cast<double>(now - task->dwLastSpeedTick);
    task->llLastSpeedBytes = task->llCurrent;
    task->dwLastSpeedTick = now;
    sampled = true;
  }
  bool due = sampled || (task->llCurrent != task->llLastReportBytes &&
                         now - task->dwLastSpeedTick > kReportPeriodMs &&
                         now - task->dwLastReportTick >= kReportGapMs);
  if (!due) return 0;

  if (remote != 0) {
    int percent = static_cast<int>(cur * 100 / remote);
    if (percent != task->nLastPercent) {
      printf("%s, %lld, %d\n", task->pszTempPath, cur, percent);
      task->nLastPercent = percent;
    }
  }
  SendCurlProgress(task);
  return task->dRemoteSize == 0.0 ? 1 : 0;
}

CURLcode SslCtxFunction(CURL*, void* sslCtx, void*) {
  if (!sslCtx) {
    printf("callback parameter sslctx is null\n");
    return CURLE_ABORTED_BY_CALLBACK;
  }
  return PrepareContext(sslCtx, true);
}

CURLcode SslCtxFunctionQuiet(CURL*, void* sslCtx, void*) {
  if (!sslCtx) return CURLE_ABORTED_BY_CALLBACK;
  return PrepareContext(sslCtx, false);
}
