// The Windows version name sent in event reports ("Windows_10", "Windows_7", ...).
#pragma once
#include <winsock2.h>
#include <windows.h>
#include <string>

// The name of the running Windows version; empty for a version the table does not know.
std::wstring GetOSName();

// The true-version query of ntdll ("RtlGetNtVersionNumbers"): major, minor, build.
using NtVersionNumbersFn = void(WINAPI*)(DWORD* major, DWORD* minor, DWORD* build);
// GetOSName with the true-version query given; null leaves the decision to the version query.
std::wstring GetOSNameWith(NtVersionNumbersFn trueVersion);

// What the version query reports, as far as the name depends on it.
struct OsVersionFacts {
  DWORD major = 0;
  DWORD minor = 0;
  DWORD platformId = VER_PLATFORM_WIN32_NT;
  BYTE productType = VER_NT_WORKSTATION;
  WORD processorArchitecture = PROCESSOR_ARCHITECTURE_INTEL;
  int serverR2 = 0;  // GetSystemMetrics(SM_SERVERR2)
};

// The name for a reported version; empty when the table does not list it.
std::wstring OsNameFromVersion(const OsVersionFacts& facts);
