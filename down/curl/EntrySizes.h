// The size probes of a many-file list, several at once.
#pragma once
#include <vector>

#include "down/DownFileEntry.h"

// Sets every entry's llSize to its first URL's remote size (GetRemoteSize, -1 when the probe
// failed), probing up to a few URLs at once: one after another, a list of a hundred files spent
// seconds in TLS handshakes before its first transfer. The probes see the stop flag; returns
// when every probe has ended.
void MeasureEntrySizes(std::vector<DownFileEntry>& entries, int* stop);
