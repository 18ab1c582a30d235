// The download worker: version, part list, the archive's transfer, check and extraction.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "app/Workflow.h"

// The worker's body, on a thread of its own (StartWorker).
unsigned DownloadWorker(const std::shared_ptr<DownloadThreadParam>& param);

// Test seam: milliseconds a download worker waits between marking its archive downloaded and
// starting the part-list worker, so that a test can widen that moment; 0 in the product.
extern std::atomic<unsigned> g_partsStartDelayMs;

// The version text of a "version.dat" body: CR LF pairs removed; empty unless it is 1 to 64
// letters, digits, '.', '-' or '_' (it becomes part of every URL).
std::wstring ParseVersionText(const char* body, int length);
