// Host-name look-up with a time limit.
#pragma once
#include <winsock2.h>
#include <windows.h>

// Resolves the name on a short-lived thread, waiting at most 2500 ms; when that look-up finished
// in time, resolves again on the calling thread and returns the system's entry, else null.
// A late look-up is abandoned, never killed. Names over 130 characters give null.
hostent* ResolveHost(const char* host);
