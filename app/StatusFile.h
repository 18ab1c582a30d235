// The status file "downinfo.ini": its path, its sections by event type and the start tick.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <atomic>

// The status file's full path; empty until the install command sets it (then never changed).
extern wchar_t g_szStatusFile[260];
// GetTickCount of the last start or restart of the download; "Time" values count from it.
extern std::atomic<DWORD> g_dwStartTick;

// The section of an event type: "Downloaded" ... "Decompress" for 1 to 10, "Error" for 17,
// "" for every other number.
const wchar_t* GetStatusSection(int type);

