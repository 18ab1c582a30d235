// One file over HTTPS: size query, resumed transfer into the temporary file, completeness check.
#include "down/curl/CurlDownThread.h"

#include <winsock2.h>
#include <windows.h>

#include <cstdio>

#include <openssl/ssl.h>

#include "down/CurlTask.h"
#include "down/DownGlobals.h"
#include "down/curl/CurlCallbacks.h"
#include "down/curl/HttpsSize.h"
#include "down/curl/LiveTransfers.h"
#include "down/curl/SecureHandle.h"
#include "down/curl/SetupGate.h"
#include "helpers/ConfirmedFile.h"

namespace {

// Cut to nothing only once the handle is confirmed to be the temporary file's: a link put in
// its place is refused, never truncated.
bool TruncateFile(const char* path) {
  HANDLE file = CreateFileConfirmed(path, GENERIC_WRITE, 0, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

// OpenSSL's read buffer with read-ahead: several records per socket receive. Under Wine each
// receive is a round trip to the server; without read-ahead every record costs two (its header,
// then its body), which bounds one connection far below what TLS itself can decrypt. Our libcurl
// counts records read ahead as pending data (scripts/build-deps), so none is left unread. Each
// fill of the buffer costs a readiness check, the receive and one that finds nothing more: with
// 512 KiB instead of 128 KiB, the transfers of a 200-file call made a sixth fewer requests to
// the Wine server, which bounds them.
const long kReadAheadBytes = 512 * 1024;

CURLcode TransferSslCtx(CURL* handle, void* sslCtx, void* user) {
  CURLcode rc = SslCtxFunction(handle, sslCtx, user);
  if (rc == CURLE_OK) UseTlsReadAhead(sslCtx);
  return rc;
}

CURLcode Transfer(CurlTask* task, long long resumeFrom, CURLSH* sessions) {
  task->llResumeFrom = resumeFrom;
  task->llCurrent = resumeFrom;
  // The first speed sample measures from here, not from the system's start.
  task->dwLastSpeedTick = GetTickCount();
  task->llLastSpeedBytes = resumeFrom;
  // The window learns of the transfer at once; the next samples follow the sample period.
  SendCurlProgress(task);
  CURL* handle = OpenSecureHandle(task->szRequestUrl, TransferSslCtx, sessions);
  if (!handle) return CURLE_FAILED_INIT;
  NoteTransferLive();
  curl_easy_setopt(handle, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(resumeFrom));
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, CurlWriteCallback);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, task);
  // An error page (4xx, 5xx) is never written into the file.
  curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, CurlProgressCallback);
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, task);
  // Libcurl allocates the whole receive buffer per transfer, and a list runs hundreds of
  // transfers at once in a 32-bit process: its maximum (10 MiB) would exhaust the address space.
  curl_easy_setopt(handle, CURLOPT_BUFFERSIZE, static_cast<long>(GetDownReceiveBufferBytes()));
  // A body announced longer than the file is refused before a byte is written; the write
  // callback stops one that runs past the file's end (a range answer too long, a body that
  // announces no length or never ends).
  curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE,
                   static_cast<curl_off_t>(task->dRemoteSize));

  // Up to 64 transfers start at once: their TLS set-ups compute a few at a time.
  CURLcode rc = PerformWithSetupGate(handle, TransferSslCtx, task->pStop);
  if (rc != CURLE_OK) {
    fprintf(stderr, "curl_easy_perform() failed: %s, %s\n", task->pszTempPath,
            curl_easy_strerror(rc));
  }
  if (task->fp) {
    fclose(task->fp);
    task->fp = nullptr;
  }
  curl_easy_cleanup(handle);
  NoteTransferEnded();
  return rc;
}

}  // namespace

void UseTlsReadAhead(void* sslCtx) {
  SSL_CTX* ctx = static_cast<SSL_CTX*>(sslCtx);
  SSL_CTX_set_read_ahead(ctx, 1);
  SSL_CTX_set_default_read_buffer_len(ctx, kReadAheadBytes);
  // libcurl has OpenSSL give its buffers back whenever they run empty: with read-ahead that is
  // after every socket receive, and the next one allocates the buffer again. Wine's heap
  // returns those pages to the system and maps them anew each time (an mmap per receive, then
  // fresh zeroed pages), and how dear that is depends on where the buffer falls in the heap,
  // which the CA bundle's certificates in the store move: a transfer ran at a third of its
  // speed. So the buffer stays for the connection's life: one per live transfer.
  SSL_CTX_clear_mode(ctx, SSL_MODE_RELEASE_BUFFERS);
}

long long GetLocalFileLength(const char* path) {
  HANDLE file = CreateFileConfirmed(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL);
  if (file == INVALID_HANDLE_VALUE) return -1;
  LARGE_INTEGER size;
  BOOL ok = GetFileSizeEx(file, &size);
  CloseHandle(file);
  return ok ? size.QuadPart : -1;
}

void CurlDownThread(CurlTask* task, CURLSH* sessions) {
  // A size from the listing (not -1) saves each file a second TLS handshake and HEAD.
  if (task->dRemoteSize < 0) {
    task->dRemoteSize = QueryRemoteSize(task->szRequestUrl, task->pStop, sessions);
  }
  if (task->dRemoteSize == -1.0) {
    printf("%s, get remote file length error\n", task->pszTempPath);
    return;
  }
  long long remote = static_cast<long long>(task->dRemoteSize);
  long long have = GetLocalFileLength(task->pszTempPath);
  if (have == -1) {
    printf("%s, get local file length error\n", task->pszTempPath);
    return;
  }
  // Longer than the remote file: no range request can ever complete it. Start again.
  if (have > remote) {
    printf("%s, local file longer than the remote file, fetched again\n", task->pszTempPath);
    if (!TruncateFile(task->pszTempPath)) return;
    have = 0;
  }

  CURLcode rc = CURLE_OK;
  if (ReadStopFlag(task->pStop)) {
    rc = CURLE_ABORTED_BY_CALLBACK;
  } else if (have < remote) {
    rc = Transfer(task, have, sessions);
    // The server ignored the range (200 with the whole file): start the file from byte 0
    // instead of appending the whole file to the part already present.
    if (rc == CURLE_RANGE_ERROR && have > 0 && !ReadStopFlag(task->pStop) &&
        TruncateFile(task->pszTempPath)) {
      rc = Transfer(task, 0, sessions);
    }
  } else {
    // Already whole: a range request past its end would only bring a 416.
    task->llResumeFrom = have;
    task->llCurrent = have;
    SendCurlProgress(task);
  }

  long long length = GetLocalFileLength(task->pszTempPath);
  if (rc == CURLE_OK && length == remote) {
    task->llCurrent = length;
    task->bIncomplete = 0;
  }
  // The samples of a transfer come at the end of each speed period: the bytes since the last
  // one would reach the window only with the next transfer's sample (or never, for a file that
  // took less than a period). Its end is reported like its start, unless it was stopped.
  if (task->llCurrent != task->llLastReportBytes && !ReadStopFlag(task->pStop)) {
    SendCurlProgress(task);
  }
}
