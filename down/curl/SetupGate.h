// The gate of the engine's TLS set-ups: only a few compute at once, however many requests are
// live.
//
// A handshake costs OpenSSL thousands of heap allocations (a fresh TLS context with the CA
// bundle, the certificates, the keys). Under Wine more threads than processors allocating at
// once make the heap lock spin: a 200-file call spent about 60 % of its CPU in ntdll's wait and
// wake under the heap's allocation and release, and two to three times the CPU it needs once the
// set-ups take turns. The data that follows allocates almost nothing, so the requests stay live
// together and only the computing part of their set-ups takes turns. (The libraries' blocks are
// also spread over one heap per processor, LibraryHeaps.h, for the rest of their allocations.)
//
// What waits on the network holds no slot: the name lookup and the TCP connect come before the
// gate (libcurl builds the TLS context only once the TCP connection stands), and a handshake
// gives its slot back whenever it waits for the server's answer and takes one again when that
// arrives. So a host that drops packets, or accepts TCP and never answers the TLS hello, costs
// each request its connect time-out, all of them at once, instead of holding the others back:
// eight files against such a host, two slots and a connect time-out of 4.5 s failed in about
// 10 s here (the probes', then the transfers' second probes' time-outs); with the slot held from
// before the connect to the connection standing, 37 s (black hole) and 41 s (silent TLS).
#pragma once
#include <curl/curl.h>

// Runs curl_easy_perform on a handle of OpenSecureHandle, with prepare as its SSL-context
// callback, every TLS set-up of the request (each connection's, a redirect's too) inside the
// gate: a slot is taken when libcurl makes the TLS context (the TCP connection stands), given
// back while the handshake waits for the server, taken again when its answer arrives, and given
// back for good once the handshake ended (done or failed), the connection stands
// (CURLOPT_PREREQFUNCTION) or the request ended: exactly once per take, at most one slot per
// request at a time. Time spent waiting for a slot is added to the handle's connect time-out,
// so a wait never makes a connection fail for that time-out. A stop (the flag may be null)
// raised while the request waits for its first slot of a connection ends the request with
// CURLE_ABORTED_BY_CALLBACK.
CURLcode PerformWithSetupGate(CURL* handle, curl_ssl_ctx_callback prepare, const int* stop);

// Slots of the gate: the machine's processors.
int SetupSlots();
// Tests: another number of slots (0: the machine's again), set while no request runs.
void SetSetupSlots(int slots);

// Slots held now, the most held at once, the connections that entered the gate and those of them
// whose handshake resumed a TLS session since the last reset.
int SetupsInFlight();
int PeakSetupsInFlight();
int GatedConnections();
int ResumedConnections();
void ResetSetupCounts();
