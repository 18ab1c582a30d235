// Start of the engine's TLS threads and the release of OpenSSL's per-thread state at their end.
#include "down/curl/TlsThread.h"

#include <process.h>

#include <new>

#include <openssl/crypto.h>

namespace {

struct Start {
  unsigned(__stdcall* body)(void*);
  void* argument;
};

unsigned __stdcall Run(void* param) {
  Start start = *static_cast<Start*>(param);
  delete static_cast<Start*>(param);
  unsigned code = start.body(start.argument);
  ReleaseThreadTlsState();
  return code;
}

}  // namespace

void ReleaseThreadTlsState() {
  OPENSSL_thread_stop();  // OpenSSL would make it anew if this thread used TLS again
}

HANDLE StartTlsThread(unsigned(__stdcall* body)(void*), void* argument) {
  Start* start = new (std::nothrow) Start{body, argument};
  if (!start) return nullptr;
  HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(
      nullptr, kTlsThreadStackBytes, Run, start, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
  if (!thread) delete start;
  return thread;
}
