// TCP connections with time-outs, attempt counts and stop flags, and receives in small pieces.
#pragma once
#include <winsock2.h>
#include <windows.h>

// Log texts of a timed-out attempt, in the Chinese ANSI code page (936) the log is read in:
// "超时：%d次\n" and "超时退出!\n".
extern const char kLogConnTimeout[];
extern const char kLogConnGiveUp[];

// Connects to host:port with up to `count` attempts of tvSec seconds each, polling the stop
// flag(s) before every attempt. A refused connection fails its attempt at once. On success (0)
// the socket is blocking with send and receive time-outs of tvSec seconds and belongs to the
// caller; -1 on failure (every socket made is closed).
int ConnWithTime(SOCKET* sock, int tvSec, int count, const char* host, int port, int* stop);
int ConnWithTime(SOCKET* sock, int tvSec, int count, const char* host, int port, int* stop,
                 int* stop2);

// Connects with 3 attempts of up to 5 one-second waits, resolving the host with a 2500 ms
// limit. 0 connected (blocking, no time-outs set), -1 failed (the variable is then 0).
int ConnectServer(SOCKET* sock, const char* host, int port, int* stop);

// Called with each received piece's byte count and the user value; its result is ignored.
typedef int (*RecvBytesCallback)(int nBytes, void* user);

// Receives up to n bytes in pieces of at most 256, waiting at most tvSec seconds for each and
// polling both stop flags before each. Returns the count received (0 or more).
int RecvWithTime(SOCKET sock, char* buffer, int n, int flags, int tvSec, int* stop1, int* stop2,
                 RecvBytesCallback onBytes, void* reserved, void* user);
