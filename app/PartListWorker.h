// The part-list worker: the part files fetched, listed for the uninstaller and checked.
#pragma once

#include <memory>

#include "app/Workflow.h"

// The worker's body, on a thread of its own that the download worker starts (StartWorker).
unsigned PartListWorker(const std::shared_ptr<DownloadThreadParam>& param);
