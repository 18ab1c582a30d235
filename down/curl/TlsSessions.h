// The TLS sessions of one many-file call, shared by all of its connections.
//
// Every request of a call opens a fresh connection of its own (a size probe and a transfer per
// file), and each one used to verify the server's certificate chain in a full handshake. With
// the sessions shared, the first connection to a server verifies it and the others resume its
// session (TLS session tickets or the server's session cache): the certificate, checked once,
// comes with the session. The connections themselves stay fresh and are never reused.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <curl/curl.h>

class TlsSessions {
 public:
  // Null share() when libcurl could not make one: the requests then make full handshakes.
  TlsSessions();
  // After every handle that used share() was cleaned up.
  ~TlsSessions();
  TlsSessions(const TlsSessions&) = delete;
  TlsSessions& operator=(const TlsSessions&) = delete;

  // For CURLOPT_SHARE (OpenSecureHandle).
  CURLSH* share() const { return share_; }

 private:
  static void Lock(CURL*, curl_lock_data data, curl_lock_access, void* self);
  static void Unlock(CURL*, curl_lock_data data, void* self);

  CURLSH* share_;
  SRWLOCK locks_[CURL_LOCK_DATA_LAST];  // one per kind of data libcurl locks
};
