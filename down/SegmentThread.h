// The threads of a segmented download's byte ranges. Each takes its range (or, for the idle
// thread, the address of the download's done event); the exit code is the range's nActive: 0
// complete, non-zero unfinished (-1 after a failed connection or answer).
#pragma once
#include <winsock2.h>
#include <windows.h>

// Fetches the rest of an http range with range requests into its place in the output file.
unsigned __stdcall HttpSegmentThread(void* range);
// Connects to an ftp range's server only: FTP transfers are not supported, the range stays
// unfinished.
unsigned __stdcall FtpSegmentThread(void* range);
// Holds a slot that has nothing (more) to transfer until the download's done event is set.
unsigned __stdcall IdleSegmentThread(void* doneEvent);
