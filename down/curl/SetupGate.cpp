// A counting gate (a lock and a condition variable) around the computing parts of the TLS
// set-ups of libcurl requests, entered from libcurl's SSL-context callback and OpenSSL's
// record callback, left from OpenSSL's handshake-state callback and libcurl's pre-request one.
#include "down/curl/SetupGate.h"

#include <winsock2.h>
#include <windows.h>

#include <openssl/ssl.h>

#include "down/DownGlobals.h"
#include "down/curl/SecureHandle.h"

namespace {

// A waiter looks at its stop flag this often: the stop calls raise a plain flag, no event.
const DWORD kStopPollMs = 50;

SRWLOCK g_lock = SRWLOCK_INIT;
CONDITION_VARIABLE g_freed = CONDITION_VARIABLE_INIT;
int g_inFlight = 0;     // guarded by g_lock
int g_peak = 0;         // guarded by g_lock
int g_connections = 0;  // guarded by g_lock
int g_resumed = 0;      // guarded by g_lock
int g_slots = 0;        // 0: the machine's processors; guarded by g_lock

int SlotsLocked() {
  static const int processors = DownProcessorCount();
  return g_slots > 0 ? g_slots : processors;
}

bool Stopped(const int* stop) { return stop && ReadStopFlag(stop); }

// False, without a slot, when the stop flag rose first.
bool TakeSlot(const int* stop, bool newConnection) {
  AcquireSRWLockExclusive(&g_lock);
  while (!Stopped(stop) && g_inFlight >= SlotsLocked()) {
    SleepConditionVariableSRW(&g_freed, &g_lock, kStopPollMs, 0);
  }
  bool taken = !Stopped(stop);
  if (taken && ++g_inFlight > g_peak) g_peak = g_inFlight;
  if (taken && newConnection) ++g_connections;
  // A waiter that leaves on its stop may have been the one woken for a free slot: pass it on.
  bool free = !taken && g_inFlight < SlotsLocked();
  ReleaseSRWLockExclusive(&g_lock);
  if (free) WakeConditionVariable(&g_freed);
  return taken;
}

void NoteResumed() {
  AcquireSRWLockExclusive(&g_lock);
  ++g_resumed;
  ReleaseSRWLockExclusive(&g_lock);
}

void GiveSlot() {
  AcquireSRWLockExclusive(&g_lock);
  --g_inFlight;
  ReleaseSRWLockExclusive(&g_lock);
  WakeConditionVariable(&g_freed);
}

// The request that the calling thread performs. libcurl and OpenSSL call back on the thread
// that performs, so the callbacks find their request here, and a callback that comes after
// the request returned (a connection closed by the handle's clean-up) finds none.
struct Request {
  CURL* handle;
  curl_ssl_ctx_callback prepare;
  const int* stop;
  bool held;         // a slot
  bool handshaking;  // the current connection's handshake began and has not ended
  DWORD waitedMs;    // at the gate during the current connection's set-up
};

thread_local Request* t_request = nullptr;

// Takes a slot unless the request holds one. The wait is added to the connect time-out: libcurl
// reads it at each check, from the connection's start. (Its timer stays at the first deadline,
// so a connection that waited and then times out is noticed up to a second late, at libcurl's
// next poll.)
bool Enter(Request* request, bool newConnection) {
  if (request->held) return true;
  DWORD start = GetTickCount();
  request->held = TakeSlot(request->stop, newConnection);
  DWORD waited = GetTickCount() - start;
  if (waited > 0) {
    request->waitedMs += waited;
    curl_easy_setopt(request->handle, CURLOPT_CONNECTTIMEOUT_MS,
                     SecureConnectTimeoutMs() + static_cast<long>(request->waitedMs));
  }
  return request->held;
}

void Leave(Request* request) {
  if (!request->held) return;
  request->held = false;
  GiveSlot();
}

// The connection stands (or the request ended): the next connection (a redirect's) starts
// afresh. The longer time-out stays until then, since libcurl checks it until it sends the
// request.
void EndSetup(Request* request) {
  Leave(request);
  request->handshaking = false;
  if (request->waitedMs > 0) {
    request->waitedMs = 0;
    curl_easy_setopt(request->handle, CURLOPT_CONNECTTIMEOUT_MS, SecureConnectTimeoutMs());
  }
}

// OpenSSL's handshake-state callback: SSL_connect returns, the handshake done, failed, or
// waiting for the server (its slot comes back meanwhile).
void OnHandshakeState(const SSL* ssl, int where, int ret) {
  Request* request = t_request;
  if (!request || !(where & SSL_CB_EXIT) || !request->handshaking) return;
  Leave(request);
  if (ret == 1 && SSL_session_reused(const_cast<SSL*>(ssl))) NoteResumed();
  if (ret == 1 || (!SSL_want_read(ssl) && !SSL_want_write(ssl))) request->handshaking = false;
}

// OpenSSL's record callback: a record of the server arrived, and the handshake computes on it.
// (A stop raised during this wait lets the handshake go on without a slot: the transfer-info
// callback ends the request at libcurl's next turn.)
void OnRecord(int written, int, int, const void*, size_t, SSL*, void*) {
  Request* request = t_request;
  if (written || !request || !request->handshaking) return;
  Enter(request, false);
}

// CURLOPT_SSL_CTX_FUNCTION: libcurl makes the TLS context of a connection that stands.
CURLcode EnterAtContext(CURL* handle, void* sslCtx, void* user) {
  Request* request = t_request;
  if (!request || !sslCtx) return CURLE_FAILED_INIT;
  request->handshaking = true;
  if (!Enter(request, true)) return CURLE_ABORTED_BY_CALLBACK;
  SSL_CTX* ctx = static_cast<SSL_CTX*>(sslCtx);
  SSL_CTX_set_info_callback(ctx, OnHandshakeState);
  SSL_CTX_set_msg_callback(ctx, OnRecord);
  return request->prepare(handle, sslCtx, user);
}

// CURLOPT_PREREQFUNCTION: the connection stands (its handshake done); called again before each
// redirect's request.
int LeaveAtConnection(void* request, char*, char*, int, int) {
  EndSetup(static_cast<Request*>(request));
  return CURL_PREREQFUNC_OK;
}

}  // namespace

CURLcode PerformWithSetupGate(CURL* handle, curl_ssl_ctx_callback prepare, const int* stop) {
  Request request{handle, prepare, stop, false, false, 0};
  t_request = &request;
  curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, EnterAtContext);
  curl_easy_setopt(handle, CURLOPT_PREREQFUNCTION, LeaveAtConnection);
  curl_easy_setopt(handle, CURLOPT_PREREQDATA, &request);
  CURLcode rc = curl_easy_perform(handle);
  EndSetup(&request);  // a set-up that failed or was stopped, a time-out
  t_request = nullptr;
  // The handle must not call back into this frame if it is performed again.
  curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, prepare);
  curl_easy_setopt(handle, CURLOPT_PREREQFUNCTION, nullptr);
  curl_easy_setopt(handle, CURLOPT_PREREQDATA, nullptr);
  return rc;
}

int SetupSlots() {
  AcquireSRWLockShared(&g_lock);
  int slots = SlotsLocked();
  ReleaseSRWLockShared(&g_lock);
  return slots;
}

void SetSetupSlots(int slots) {
  AcquireSRWLockExclusive(&g_lock);
  g_slots = slots > 0 ? slots : 0;
  ReleaseSRWLockExclusive(&g_lock);
  WakeAllConditionVariable(&g_freed);
}

int SetupsInFlight() {
  AcquireSRWLockShared(&g_lock);
  int now = g_inFlight;
  ReleaseSRWLockShared(&g_lock);
  return now;
}

int PeakSetupsInFlight() {
  AcquireSRWLockShared(&g_lock);
  int peak = g_peak;
  ReleaseSRWLockShared(&g_lock);
  return peak;
}

int GatedConnections() {
  AcquireSRWLockShared(&g_lock);
  int connections = g_connections;
  ReleaseSRWLockShared(&g_lock);
  return connections;
}

int ResumedConnections() {
  AcquireSRWLockShared(&g_lock);
  int resumed = g_resumed;
  ReleaseSRWLockShared(&g_lock);
  return resumed;
}

void ResetSetupCounts() {
  AcquireSRWLockExclusive(&g_lock);
  g_peak = g_inFlight;
  g_connections = 0;
  g_resumed = 0;
  ReleaseSRWLockExclusive(&g_lock);
}
