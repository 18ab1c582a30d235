// The many-file HTTPS download: every URL of a CRLF-separated list into one folder, one libcurl
// transfer per file (up to 64 at once, the computing part of their TLS set-ups through the gate,
// SetupGate.h), through a ".kv!" temporary file that is resumed and moved when whole. The probes
// and transfers of a call share their TLS sessions (TlsSessions.h).
#pragma once
#include <winsock2.h>
#include <windows.h>

#include "down/DownBase.h"
#include "down/curl/TlsSessions.h"

class CDownNN : public CDownBase {
 public:
  // szUrl: https URLs, each followed by CRLF (the last one may lack it when other lines came
  // before); szPath: the 260-byte folder buffer of the exported call, or null. nElapse is not
  // used. 1 when every listed file is complete, 0 on bad input or any incomplete file.
  int Down(char* szUrl, char* szPath, HWND hWnd, int nId, int nElapse);
  // Starts one transfer per entry whose final file is not already whole, waits for all, moves
  // the complete ones to their final names. 1 when every entry is complete, else 0.
  int DownFiles(HWND hWnd);

 private:
  // Lists the CRLF-separated lines (stopping at a bad one or a stop) and downloads them.
  int DownList(const char* szUrl, const char* folder, HWND hWnd);
  // Checks one URL line and appends its entry (not yet measured); false (logged) for a bad line.
  bool AddLine(const char* line, size_t length, const char* folder);
  // The transfer record of an entry whose temporary file exists; started: the transfers of this
  // call before it.
  CurlTask* NewTask(DownFileEntry& entry, HWND hWnd, int started);

  TlsSessions m_sessions;  // outlives every request of the call
};
