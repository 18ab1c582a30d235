// A trace of the installation's workflow (worker starts and ends, pending starts, pauses and
// their stops, transfer calls and their results, busy flags), for finding where a stalled run
// stands. Off unless the environment variable RV_WORKFLOW_TRACE names a file at start-up; off,
// a trace point costs one test of a flag. Our own lines record states and results only (no
// configuration value, no report content); the engine's log lines join them while it is on, and
// those may name a file or an address.
#pragma once

// True when the trace is on (the first call decides, once per process).
bool WorkflowTraceOn();
// Appends one line: milliseconds since boot, the calling thread's id, the printf-style text.
void TraceWorkflow(const char* format, ...) __attribute__((format(printf, 1, 2)));
