// The timing report of a computed file hash: which event it is, and where it goes.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <functional>
#include <string>

// One hash was computed (not taken from the cache): the report is sent synchronously on the
// hashing thread, measured from startTick.
struct CheckTimingEvent {
  int type;          // event type of the reports
  const char* name;  // "DL_CheckT1", "DL_CheckT4" or "DL_CheckT5"
  DWORD startTick;   // GetTickCount when the hash began
};
// Called on the hashing threads, up to 200 at once; it returns when the report has gone out.
using CheckTimingSink = std::function<void(const CheckTimingEvent&)>;

// The event for a file by its name (the text after the path's last backslash): "lumora.7z"
// in any case, names beginning with "data", or with "c3". False for any other file: its hash
// is not reported.
bool CheckTimingFor(const std::wstring& path, CheckTimingEvent* event);
