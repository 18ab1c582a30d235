// The engine's log line: a local-time stamp and a printf-style message to the debugger output.
#pragma once

// "MM-DD hh:mm:ss\t\t" followed by the message (at most 1023 characters; longer ones are cut).
// No line end is added.
void WriteLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Receives every finished log line as well (tests watch the log through it); null to stop.
typedef void (*DownLogObserver)(const char* line);
void SetDownLogObserver(DownLogObserver observer);
