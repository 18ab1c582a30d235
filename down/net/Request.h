// The three HTTP/1.1 requests of the socket client, sent whole with one send each.
#pragma once
#include <winsock2.h>
#include <windows.h>

// The browser-like GET; a non-zero length adds "Range: bytes=offset-(offset+length-1)".
// Reads no answer. Always 0.
int SendGetRequest(SOCKET sock, const char* host, const char* path, long long offset,
                   long long length);

// The short GET; length 0: no range, -1: "Range: bytes=0-", else offset-(offset+length-1).
void SendShortGetRequest(SOCKET sock, const char* host, const char* path, long long offset,
                         int length);

// The JSON POST with the caller's extra header text inserted as it stands (it ends its own
// lines). Reads and discards one answer of at most 1023 bytes. 1 sent, -1 when header and body
// exceed 4095 bytes (nothing sent).
int SendPostRequest(SOCKET sock, const char* host, const char* path, const char* body,
                    const char* extraHeader);
