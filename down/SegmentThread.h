// The threads of a segmented download's byte ranges. Each takes its range; the exit code is the
// range's nActive: 0 complete, non-zero unfinished (-1 after a failed connection or answer).
#pragma once
#include <winsock2.h>
#include <windows.h>

// Fetches the rest of an http range with range requests into its place in the output file.
unsigned __stdcall HttpSegmentThread(void* range);
// Connects to an ftp range's server only: FTP transfers are not supported, the range stays
// unfinished.
unsigned __stdcall FtpSegmentThread(void* range);
