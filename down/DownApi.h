// The engine's exported C interface (ordinals 1 to 4, C calling convention, narrow ANSI text).
#pragma once
#include <winsock2.h>
#include <windows.h>

#ifdef __cplusplus
// What callers see of NN_Down_nn's files: each is fetched into its final path followed by
// kDownTempSuffix and moved there when whole, and a list line whose temporary path passes
// kDownMaxPath bytes (ANSI code page) is refused, with the lines after it.
constexpr char kDownTempSuffix[] = ".kv!";
constexpr size_t kDownMaxPath = 259;
#endif

extern "C" {
// Downloads one file from the CRLF-separated mirror list szUrl into the folder szPath in byte
// ranges, with resume; progress every nElapse ms to hWnd (may be NULL). 1 complete, 0 otherwise.
int __cdecl NN_Down_n1(const char* szUrl, const char* szPath, HWND hWnd, int nId, int nElapse);
// Downloads every https URL of the CRLF-separated list into szPath through libcurl.
// 1 all complete, 0 failure or bad input, -199 when a stop was raised during the call.
int __cdecl NN_Down_nn(const char* szUrl, const char* szPath, HWND hWnd, int nId, int nElapse);
// Stops the earliest running download with id nId and waits until its transfers stopped.
// 1 stopped, 0 no such download (or Winsock did not start).
int __cdecl NN_Stop(int nId);
// Raises the stop flag of every running download and returns 1 after 100 ms.
int __cdecl New_Stop();
}
