// One libcurl file transfer of a many-file download; its address travels with WM_DOWN_PROGRESS.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <cstdio>

struct CurlTask {
  // 0 the part list "checkdownloadlist.dat", 1 the archive "lumora.7z", otherwise 2 plus the
  // number of transfers the call started before this one; 6 when made by the constructor.
  int nType;
  int bIncomplete;           // 1 while the transfer runs, 0 once found complete
  FILE* fp;                  // the temporary file, open while data arrives
  HWND hWnd;                 // receiver of WM_DOWN_PROGRESS; may be NULL
  int nLastPercent;          // the percentage last printed
  char* pszTempPath;         // the entry's szTempPath
  char szRequestUrl[260];
  long long llResumeFrom;    // length of the temporary file when the transfer started
  long long llCurrent;       // bytes of the file present, resumed part included
  double dRemoteSize;
  DWORD dwLastSpeedTick;
  long long llLastSpeedBytes;
  long long llLastReportBytes;
  double dSpeed;             // bytes per millisecond between the last two speed samples
  int* pStop;                // the object's m_nStop
  char* pszFinalPath;        // the entry's szFinalPath
  DWORD dwLastReportTick;    // tick count of the last progress message
  long long llFileBytes;     // length of the temporary file while fp is open: where data goes

  CurlTask();
};
