// One-shot requests of the application: a small file into a buffer, and an event report.
#pragma once
#include <winsock2.h>
#include <windows.h>

// Fetches a small http file into the caller's buffer of `capacity` bytes. Only when the whole
// body arrived are its bytes copied, followed by a terminating zero, and its length stored.
// 1 when a 2xx answer's head was read to its end (also when the body then fell short); 0 on
// every earlier failure, for a non-http URL and for a probed size that leaves no room for the
// terminator (capacity - 1 bytes at most).
int HttpDownToBuffer(const wchar_t* url, char* buffer, int* length, int capacity);

// Sends one POST (isGet 0: body and extraHeader, the header text ending its own lines) or one
// short GET (isGet non-zero) and reads one answer, waiting at most a few seconds for it.
// False only when the URL does not split; true otherwise, whether or not anything was sent.
bool SendHttpRequest(const char* url, const char* extraHeader, void* reserved, int* stop,
                     int isGet, const char* body);
