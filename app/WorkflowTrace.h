// A trace of the installation's workflow (worker starts and ends, pending starts, pauses and
// their stops, transfer calls and their results, busy flags), for finding where a stalled run
// stands. Off unless the environment variable RV_WORKFLOW_TRACE names a file at start-up; off,
// a trace point costs one test of a flag. It records states and results only: no URL, no
// configuration value, no report content.
#pragma once

// True when the trace is on (the first call decides, once per process).
bool WorkflowTraceOn();
// Appends one line: milliseconds since boot, the calling thread's id, the printf-style text.
void TraceWorkflow(const char* format, ...) __attribute__((format(printf, 1, 2)));
