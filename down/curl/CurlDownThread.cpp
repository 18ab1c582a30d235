// One file over HTTPS: size query, resumed transfer into the temporary file, completeness check.
#include "down/curl/CurlDownThread.h"

#include <winsock2.h>
#include <windows.h>

#include <cstdio>

#include "down/CurlTask.h"
#include "down/DownGlobals.h"
#include "down/curl/CurlCallbacks.h"
#include "down/curl/HttpsSize.h"
#include "down/curl/SecureHandle.h"

namespace {

// libcurl's receive buffer (its maximum): fewer, larger reads, each of which costs a round trip
// to the wine server under Wine.
const long kReceiveBufferBytes = CURL_MAX_READ_SIZE;
// Below 1 byte per second for this long the transfer is given up.
const DWORD kLowSpeedMs = 10000;

bool TruncateFile(const char* path) {
  HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

CURLcode Transfer(CurlTask* task, long long resumeFrom) {
  task->llResumeFrom = resumeFrom;
  task->llCurrent = resumeFrom;
  CURL* handle = OpenSecureHandle(task->szRequestUrl, SslCtxFunction);
  if (!handle) return CURLE_FAILED_INIT;
  curl_easy_setopt(handle, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(resumeFrom));
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, CurlWriteCallback);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, task);
  // An error page (4xx, 5xx) is never written into the file.
  curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, CurlProgressCallback);
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, task);
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
  DWORD lowSpeedSeconds = DownScaledMs(kLowSpeedMs) / 1000;
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME,
                   static_cast<long>(lowSpeedSeconds ? lowSpeedSeconds : 1));
  curl_easy_setopt(handle, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);

  CURLcode rc = curl_easy_perform(handle);
  if (rc != CURLE_OK) {
    fprintf(stderr, "curl_easy_perform() failed: %s, %s\n", task->pszTempPath,
            curl_easy_strerror(rc));
  }
  if (task->fp) {
    fclose(task->fp);
    task->fp = nullptr;
  }
  curl_easy_cleanup(handle);
  return rc;
}

}  // namespace

long long GetLocalFileLength(const char* path) {
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return -1;
  LARGE_INTEGER size;
  BOOL ok = GetFileSizeEx(file, &size);
  CloseHandle(file);
  return ok ? size.QuadPart : -1;
}

unsigned __stdcall CurlDownThread(void* param) {
  CurlTask* task = static_cast<CurlTask*>(param);
  task->dRemoteSize = QueryRemoteSize(task->szRequestUrl);
  if (task->dRemoteSize == -1.0) {
    printf("%s, get remote file length error\n", task->pszTempPath);
    return 0;
  }
  long long remote = static_cast<long long>(task->dRemoteSize);
  long long have = GetLocalFileLength(task->pszTempPath);
  if (have == -1) {
    printf("%s, get local file length error\n", task->pszTempPath);
    return 0;
  }
  // Longer than the remote file: no range request can ever complete it. Start again.
  if (have > remote) {
    printf("%s, local file longer than the remote file, fetched again\n", task->pszTempPath);
    if (!TruncateFile(task->pszTempPath)) return 0;
    have = 0;
  }

  CURLcode rc = CURLE_OK;
  if (ReadStopFlag(task->pStop)) {
    rc = CURLE_ABORTED_BY_CALLBACK;
  } else if (have < remote) {
    rc = Transfer(task, have);
    // The server ignored the range (200 with the whole file): start the file from byte 0
    // instead of appending the whole file to the part already present.
    if (rc == CURLE_RANGE_ERROR && have > 0 && !ReadStopFlag(task->pStop) &&
        TruncateFile(task->pszTempPath)) {
      rc = Transfer(task, 0);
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
  return 0;
}
