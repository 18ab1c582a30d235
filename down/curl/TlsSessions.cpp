// The share object that carries the TLS sessions of one many-file call between its requests.
#include "down/curl/TlsSessions.h"

TlsSessions::TlsSessions() : share_(curl_share_init()) {
  for (SRWLOCK& lock : locks_) InitializeSRWLock(&lock);
  if (!share_) return;
  // The requests run on threads of their own: libcurl locks the cache around each use.
  bool ok = curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, Lock) == CURLSHE_OK &&
            curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, Unlock) == CURLSHE_OK &&
            curl_share_setopt(share_, CURLSHOPT_USERDATA, this) == CURLSHE_OK &&
            curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION) == CURLSHE_OK;
  if (!ok) {
    curl_share_cleanup(share_);
    share_ = nullptr;
  }
}

TlsSessions::~TlsSessions() {
  if (share_) curl_share_cleanup(share_);
}

void TlsSessions::Lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
  if (data < 0 || data >= CURL_LOCK_DATA_LAST) return;
  AcquireSRWLockExclusive(&static_cast<TlsSessions*>(self)->locks_[data]);
}

void TlsSessions::Unlock(CURL*, curl_lock_data data, void* self) {
  if (data < 0 || data >= CURL_LOCK_DATA_LAST) return;
  ReleaseSRWLockExclusive(&static_cast<TlsSessions*>(self)->locks_[data]);
}
