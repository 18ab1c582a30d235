// libcurl's process-wide start-up: made once, before the first transfer, never per thread.
#pragma once

// Starts libcurl (and OpenSSL under it) on the first call; every later call only reads the
// outcome. Safe from any thread. False when the start-up failed. Clean-up runs at process exit.
bool EnsureCurlGlobal();
