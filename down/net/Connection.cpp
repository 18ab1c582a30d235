// Connections with time-outs, attempts and stop flags; receives in small, watched pieces.
#include "down/net/Connection.h"

#include <cstring>

#include "down/DownGlobals.h"
#include "down/DownLog.h"
#include "down/net/Resolve.h"

const char kLogConnTimeout[] = "\xb3\xac\xca\xb1\xa3\xba%d\xb4\xce\n";
const char kLogConnGiveUp[] = "\xb3\xac\xca\xb1\xcd\xcb\xb3\xf6!\n";

namespace {

bool FlagRaised(int* flag) { return flag && ReadStopFlag(flag) != 0; }

timeval ToTimeval(DWORD ms) {
  timeval tv;
  tv.tv_sec = static_cast<long>(ms / 1000);
  tv.tv_usec = static_cast<long>((ms % 1000) * 1000);
  return tv;
}

bool IsDottedIPv4(const char* host) {
  int dots = 0;
  for (const char* p = host; *p; ++p) {
    if (*p == '.') ++dots;
    else if (*p < '0' || *p > '9') return false;
  }
  return dots == 3 && inet_addr(host) != INADDR_NONE;
}

// The IPv4 address of a host: dotted form as it stands, else the system's look-up (first
// address). False when there is none.
bool HostAddress(const char* host, bool bounded, in_addr* out) {
  if (IsDottedIPv4(host)) {
    out->s_addr = inet_addr(host);
    return true;
  }
  return bounded ? ResolveHost(host, out) : LookUpHost(host, out);
}

bool SetBlocking(SOCKET s, bool blocking) {
  u_long mode = blocking ? 0 : 1;
  return ioctlsocket(s, FIONBIO, &mode) == 0;
}

// Waits up to ms for a non-blocking connect: 1 connected, 0 still pending, -1 failed (refused
// or reset: Winsock reports that in the exception set).
int WaitConnected(SOCKET s, DWORD ms) {
  fd_set writable, failed;
  FD_ZERO(&writable);
  FD_ZERO(&failed);
  FD_SET(s, &writable);
  FD_SET(s, &failed);
  timeval tv = ToTimeval(ms);
  int n = select(0, nullptr, &writable, &failed, &tv);
  if (n < 0 || FD_ISSET(s, &failed)) return -1;
  return FD_ISSET(s, &writable) ? 1 : 0;
}

void CloseSocket(SOCKET* sock) {
  if (*sock != INVALID_SOCKET && *sock != 0) closesocket(*sock);
  *sock = INVALID_SOCKET;
}

int ConnectWithAttempts(SOCKET* sock, int tvSec, int count, const char* host, int port,
                        int* stop, int* stop2) {
  if (!sock || !host || !*host || !stop || !stop2) return -1;
  sockaddr_in addr = {};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<u_short>(port));
  if (!HostAddress(host, false, &addr.sin_addr)) return -1;

  DWORD waitMs = DownScaledMs(static_cast<DWORD>(tvSec) * 1000);
  bool connected = false;
  *sock = INVALID_SOCKET;
  for (int i = 0; i < count && !FlagRaised(stop) && !FlagRaised(stop2); ++i) {
    *sock = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (*sock == INVALID_SOCKET) return -1;
    DWORD timeoutMs = waitMs;
    if (setsockopt(*sock, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&timeoutMs),
                   sizeof timeoutMs) != 0 ||
        setsockopt(*sock, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeoutMs),
                   sizeof timeoutMs) != 0 ||
        !SetBlocking(*sock, false)) {
      CloseSocket(sock);
      return -1;
    }
    connect(*sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    if (WaitConnected(*sock, waitMs) == 1) {
      connected = true;
      break;
    }
    CloseSocket(sock);
    WriteLog(kLogConnTimeout, i);
    if (i == count - 1) {
      WriteLog(kLogConnGiveUp);
      return -1;
    }
  }
  if (!connected || FlagRaised(stop) || FlagRaised(stop2)) {
    CloseSocket(sock);
    return -1;
  }
  if (!SetBlocking(*sock, true)) {
    CloseSocket(sock);
    return -1;
  }
  return 0;
}

}  // namespace

int ConnWithTime(SOCKET* sock, int tvSec, int count, const char* host, int port, int* stop) {
  return ConnectWithAttempts(sock, tvSec, count, host, port, stop, stop);
}

int ConnWithTime(SOCKET* sock, int tvSec, int count, const char* host, int port, int* stop,
                 int* stop2) {
  return ConnectWithAttempts(sock, tvSec, count, host, port, stop, stop2);
}

int ConnectServer(SOCKET* sock, const char* host, int port, int* stop) {
  if (!sock || !host || !*host) return -1;
  sockaddr_in addr = {};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<u_short>(port));
  if (!HostAddress(host, true, &addr.sin_addr)) return -1;

  for (int attempt = 0; attempt < 3; ++attempt) {
    if (FlagRaised(stop)) return -1;
    *sock = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (*sock == INVALID_SOCKET) {
      *sock = 0;
      return -1;
    }
    if (!SetBlocking(*sock, false)) {
      CloseSocket(sock);
      *sock = 0;
      return -1;
    }
    connect(*sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    int state = 0;
    for (int wait = 0; wait < 5 && state == 0 && !FlagRaised(stop); ++wait) {
      state = WaitConnected(*sock, DownScaledMs(1000));
    }
    if (state == 1) {
      if (!SetBlocking(*sock, true)) {
        CloseSocket(sock);
        *sock = 0;
        return -1;
      }
      return 0;
    }
    CloseSocket(sock);
    *sock = 0;
  }
  return -1;
}

int RecvWithTime(SOCKET sock, char* buffer, int n, int flags, int tvSec, int* stop1, int* stop2,
                 RecvBytesCallback onBytes, void* /*reserved*/, void* user) {
  if (!buffer || !stop1 || !stop2) return 0;
  DWORD waitMs = DownScaledMs(static_cast<DWORD>(tvSec) * 1000);
  int received = 0;
  while (!FlagRaised(stop1) && !FlagRaised(stop2) && received < n) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(sock, &readable);
    timeval tv = ToTimeval(waitMs);
    if (select(0, &readable, nullptr, nullptr, &tv) <= 0) break;
    // One receive takes all that has arrived (each socket call is costly, under Wine a server
    // round trip); it is then counted in pieces of at most 256 bytes, so that progress and the
    // stop flags are served as often as if each piece had been received alone.
    int got = recv(sock, buffer + received, n - received, flags);
    if (got <= 0) {
      WriteLog("Failed recv\n");
      break;
    }
    for (int counted = 0; counted < got;) {
      // Bytes past a raised flag are dropped: the caller only keeps what is counted.
      if (counted > 0 && (FlagRaised(stop1) || FlagRaised(stop2))) return received;
      int piece = got - counted < 256 ? got - counted : 256;
      counted += piece;
      received += piece;
      if (onBytes) onBytes(piece, user);
    }
  }
  return received;
}
