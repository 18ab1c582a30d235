// A trace of the installation's workflow (worker starts and ends, pending starts, pauses and
// their stops, transfer calls and their results, busy flags), for finding where a stalled run
// stands. The lines go to a sink that only the test product installs (RV_WORKFLOW_TRACE,
// tests/app/product_trace.cpp); the product that ships has none, so it opens no file and reads
// no environment variable for it, and a trace point costs one load. Our own lines record states
// and results only (no configuration value, no report content).
#pragma once

#include <atomic>

// Receives each finished line (no line end): milliseconds since boot, the calling thread's id,
// the text. Called from any thread; null while no trace is wanted.
typedef void (*WorkflowTraceSink)(const char* line);
inline std::atomic<WorkflowTraceSink> g_workflowTraceSink{nullptr};

// Hands one line to the sink, if one is installed: the printf-style text, its line ends cut.
void TraceWorkflow(const char* format, ...) __attribute__((format(printf, 1, 2)));
