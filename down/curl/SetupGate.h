// The gate of the engine's HTTPS connection set-ups (connect and TLS handshake): only a few at
// once, however many requests are live.
//
// A handshake costs OpenSSL thousands of heap allocations (a fresh TLS context with the CA
// bundle, the certificates, the keys). Under Wine more threads than processors allocating at
// once make the heap lock spin: a 200-file call spent about 60 % of its CPU in ntdll's wait and
// wake under the heap's allocation and release, and two to three times the CPU it needs once the
// set-ups take turns. The data that follows allocates almost nothing, so the requests stay live
// together and only their set-ups take turns.
#pragma once
#include <curl/curl.h>

// Runs curl_easy_perform on the handle with its connection set-up inside the gate: waits for a
// slot while the stop flag (may be null) stays down, and gives the slot back once the
// connection stands (CURLOPT_PREREQFUNCTION, before the request is sent) or, when no connection
// was made, once the request has ended: exactly once on every path. A stop raised while it
// waits returns CURLE_ABORTED_BY_CALLBACK without a request. Only the first connection of the
// request is gated: one of a redirect opens without waiting.
CURLcode PerformWithSetupGate(CURL* handle, const int* stop);

// Slots of the gate: the machine's processors.
int SetupSlots();
// Tests: another number of slots (0: the machine's again), set while no request runs.
void SetSetupSlots(int slots);

// Set-ups inside the gate now, and the most of them at once since the last reset.
int SetupsInFlight();
int PeakSetupsInFlight();
void ResetPeakSetupsInFlight();
