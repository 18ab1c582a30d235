// The device fingerprint: collected facts, their text, and its MD5.
#include "helpers/DeviceId.h"

#include <iphlpapi.h>

#include <cstring>

#include "helpers/CpuidProbe.h"
#include "helpers/Md5.h"

namespace {

// Asks GetAdaptersInfo twice. The first call passes no buffer to learn the size needed and must
// answer ERROR_BUFFER_OVERFLOW. The second fills a byte buffer of that size. Any other answer, as
// when there are no adapters, gives an empty list.
std::vector<std::array<unsigned char, 6>> AdapterAddresses() {
  std::vector<std::array<unsigned char, 6>> addresses;
  ULONG size = 0;
  if (GetAdaptersInfo(nullptr, &size) != ERROR_BUFFER_OVERFLOW || size == 0) return addresses;
  std::vector<unsigned char> buffer(size);
  auto* list = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data());
  if (GetAdaptersInfo(list, &size) != ERROR_SUCCESS) return addresses;
  // The adapter records are linked through Next inside the one buffer, so the buffer must outlive
  // this walk.
  for (IP_ADAPTER_INFO* a = list; a; a = a->Next) {
    std::array<unsigned char, 6> six;
    std::memcpy(six.data(), a->Address, 6);  // the first six bytes, whatever the length
    addresses.push_back(six);
  }
  return addresses;
}

bool VolumeSerial(const wchar_t* root, DWORD* serial) {
  return GetVolumeInformationW(root, nullptr, 0, serial, nullptr, nullptr, nullptr, 0) != 0;
}

// Uppercase, high nibble first: the bytes 0x0A 0xF3 give "0AF3".
std::string Hex(const unsigned char* bytes, size_t count) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < count; ++i) {
    out += kHex[bytes[i] >> 4];
    out += kHex[bytes[i] & 0x0F];
  }
  return out;
}

}  // namespace

DeviceFacts CollectDeviceFacts() {
  DeviceFacts facts;
  facts.adapterAddresses = AdapterAddresses();
  facts.haveSerialC = VolumeSerial(L"c:\\", &facts.serialC);
  facts.haveSerialD = VolumeSerial(L"d:\\", &facts.serialD);
  unsigned leaf0[4], leaf1[4];
  // Leaf 1 is asked only when leaf 0 answered, and the CPU facts are kept only when both did.
  if (GuardedCpuid(0, leaf0) && GuardedCpuid(1, leaf1)) {
    // Twelve vendor bytes and a zero thirteenth, so the assignment below stops at the text's end.
    char vendor[13] = {};
    std::memcpy(vendor, &leaf0[1], 4);      // EBX
    std::memcpy(vendor + 4, &leaf0[3], 4);  // EDX
    std::memcpy(vendor + 8, &leaf0[2], 4);  // ECX
    facts.haveCpu = true;
    facts.cpuFeatures = leaf1[3];
    facts.cpuVendor = vendor;  // up to a NUL, as text
  }
  return facts;
}

std::string FormatDeviceText(const DeviceFacts& facts) {
  std::string text;
  // Parts are joined with no separator: one adapter 00 1A 2B 3C 4D 5E, a C: serial of 1234 and no
  // D: serial give "001A2B3C4D5E12341234".
  for (const auto& address : facts.adapterAddresses) text += Hex(address.data(), address.size());
  // One serial variable for both volumes: a failed query leaves the previous value in it.
  DWORD serial = 0;
  if (facts.haveSerialC) serial = facts.serialC;
  text += std::to_string(serial);
  if (facts.haveSerialD) serial = facts.serialD;
  text += std::to_string(serial);
  // The feature word is written in decimal, with a dash before the vendor text.
  if (facts.haveCpu) text += std::to_string(facts.cpuFeatures) + "-" + facts.cpuVendor;
  return text;
}

void GetDeviceID(wchar_t* output) {
  MD5String(FormatDeviceText(CollectDeviceFacts()).c_str(), output);
}
