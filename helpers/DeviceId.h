// The device fingerprint: MD5 of the adapter addresses, the C: and D: volume serials and the CPU.
#pragma once
#include <array>
#include <string>
#include <vector>
#include <winsock2.h>
#include <windows.h>

// Writes the 32-character uppercase hexadecimal fingerprint and a terminator (33 wide characters).
void GetDeviceID(wchar_t* output);

// The machine facts the fingerprint is made of; a missing fact is left out as described below.
struct DeviceFacts {
  std::vector<std::array<unsigned char, 6>> adapterAddresses;  // in the system's order
  bool haveSerialC = false;
  DWORD serialC = 0;
  bool haveSerialD = false;
  DWORD serialD = 0;
  bool haveCpu = false;  // false when the processor query faulted
  unsigned cpuFeatures = 0;  // CPUID leaf 1, EDX
  std::string cpuVendor;     // CPUID leaf 0, EBX EDX ECX
};

// The machine's facts as the system reports them now.
DeviceFacts CollectDeviceFacts();
// The text that is hashed: adapters as 12 hex digits each, then the serial of C: and of D: (one
// serial variable: a failed D: query repeats C:'s), then "%u-%s" of the CPU features and vendor.
std::string FormatDeviceText(const DeviceFacts& facts);
