// Host-name look-up with a time limit.
#pragma once
#include <winsock2.h>
#include <windows.h>

// Resolves the name on a short-lived thread, waiting at most 2500 ms, and takes the first IPv4
// address of that look-up. False when it failed or came late; a late look-up is abandoned
// (never killed) and its answer ignored. Names over 130 characters give false.
bool ResolveHost(const char* host, in_addr* address);

// The system's look-up on the calling thread, without a time limit of its own: the first IPv4
// address of the name, false when it has none.
bool LookUpHost(const char* name, in_addr* address);

// The look-up behind ResolveHost (LookUpHost unless replaced): the first IPv4 address of the name. Tests put a
// look-up of their own in its place (a slow one, say) and null back.
typedef bool (*HostLookup)(const char* name, in_addr* address);
void SetHostLookup(HostLookup lookup);
