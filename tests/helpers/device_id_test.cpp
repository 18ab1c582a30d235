// The device fingerprint: the text made of the machine's facts, its guarded CPU query, its MD5.
#include <winsock2.h>
#include <windows.h>
#include <cpuid.h>

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "helpers/CpuidProbe.h"
#include "helpers/DeviceId.h"
#include "helpers/Md5.h"
#include "test_paths.h"

namespace {

// Builds facts with fixed processor values, so every case shares one processor part: 0xBFEBFBFF is
// 3219913727 in decimal, giving "3219913727-GenuineIntel" as the features, a dash and the vendor.
DeviceFacts Facts(std::vector<std::array<unsigned char, 6>> adapters, bool haveC, DWORD c,
                  bool haveD, DWORD d, bool haveCpu) {
  DeviceFacts f;
  f.adapterAddresses = std::move(adapters);
  f.haveSerialC = haveC;
  f.serialC = c;
  f.haveSerialD = haveD;
  f.serialD = d;
  f.haveCpu = haveCpu;
  f.cpuFeatures = 0xBFEBFBFF;
  f.cpuVendor = "GenuineIntel";
  return f;
}

// Reads the fingerprint into a zeroed 64-character buffer and returns it as a string up to its
// first zero.
std::wstring Fingerprint() {
  wchar_t out[64] = {};
  GetDeviceID(out);
  return out;
}

}  // namespace

// The expected text is the adapter bytes in uppercase hex with no separators, then the C: and D:
// serials in decimal, then the processor part; a missing D: repeats the C: serial, a missing C: or
// D: otherwise writes 0, and a faulted processor query drops the processor part entirely.
TEST(FormatDeviceText, AdaptersThenSerialsThenProcessor) {
  const std::array<unsigned char, 6> a1 = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
  const std::array<unsigned char, 6> a2 = {0xF0, 0xE1, 0xD2, 0xC3, 0xB4, 0xA5};
  const std::string cpu = "3219913727-GenuineIntel";
  struct Case {
    const char* name;
    DeviceFacts facts;
    std::string text;
  } cases[] = {
      {"everything", Facts({a1, a2}, true, 1513922161, true, 42, true),
       "001A2B3C4D5EF0E1D2C3B4A5" "1513922161" "42" + cpu},
      {"no adapter", Facts({}, true, 7, true, 8, true), "78" + cpu},
      {"no D: repeats C:", Facts({a1}, true, 1513922161, false, 0, true),
       "001A2B3C4D5E" "15139221611513922161" + cpu},
      {"no C:", Facts({}, false, 0, true, 9, true), "09" + cpu},
      {"no volumes", Facts({}, false, 0, false, 0, true), "00" + cpu},
      {"processor query faulted", Facts({a2}, true, 4294967295u, true, 1, false),
       "F0E1D2C3B4A5" "4294967295" "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.text, FormatDeviceText(c.facts));
  }
}

// Checks the collected facts against the processor itself: leaf 0 gives the vendor as twelve
// characters taken from EBX, EDX and ECX in that order, and leaf 1 gives the feature bits in EDX.
TEST(CollectDeviceFacts, ReadsThisMachine) {
  DeviceFacts f = CollectDeviceFacts();
  unsigned a, b, c, d;
  ASSERT_TRUE(__get_cpuid(0, &a, &b, &c, &d));
  char vendor[13] = {};
  memcpy(vendor, &b, 4);
  memcpy(vendor + 4, &d, 4);
  memcpy(vendor + 8, &c, 4);
  EXPECT_TRUE(f.haveCpu);
  EXPECT_EQ(std::string(vendor), f.cpuVendor);
  ASSERT_TRUE(__get_cpuid(1, &a, &b, &c, &d));
  EXPECT_EQ(d, f.cpuFeatures);

  // Wine takes the C: serial from a file of its prefix; the harness makes no D: drive.
  std::string serialFile = rvtest::ReadFileBytes(rvtest::BuildPath("wine/drive_c/.windows-serial"));
  ASSERT_FALSE(serialFile.empty()) << "the harness writes the C: serial";
  EXPECT_TRUE(f.haveSerialC);
  // The serial file holds the value in hex, so it is parsed with base 16 before it is compared.
  EXPECT_EQ(strtoul(serialFile.c_str(), nullptr, 16), f.serialC);
  EXPECT_FALSE(f.haveSerialD);
}

// The fingerprint must be exactly 32 uppercase hex characters. It must equal the MD5 of this
// machine's formatted text, which fills 33 characters including the terminator. Four threads
// running at once must all get the same value.
TEST(GetDeviceID, IsTheMd5OfTheMachinesTextAndStable) {
  std::wstring id = Fingerprint();
  ASSERT_EQ(32u, id.size());
  EXPECT_EQ(std::wstring::npos, id.find_first_not_of(L"0123456789ABCDEF")) << "uppercase hex";
  wchar_t expected[33];
  MD5String(FormatDeviceText(CollectDeviceFacts()).c_str(), expected);
  EXPECT_EQ(expected, id);

  std::vector<std::wstring> seen(4);
  std::vector<std::thread> threads;
  for (auto& s : seen) threads.emplace_back([&s] { s = Fingerprint(); });
  for (auto& t : threads) t.join();
  for (const auto& s : seen) EXPECT_EQ(id, s) << "the same from any thread";
}

// The result register and the instruction pointer of a thread context on this target.
#if defined(__x86_64__)
#define RV_CTX_RESULT Rax
#define RV_CTX_IP Rip
#else
#define RV_CTX_RESULT Eax
#define RV_CTX_IP Eip
#endif

// The result register and instruction pointer start at nonzero values, so any change the handler
// makes is visible. A fault at the probe's instruction address zeroes the result register and
// moves the instruction pointer forward by less than 64 bytes, then continues execution. A fault
// anywhere else is passed on with the context untouched.
TEST(GuardedCpuid, FaultAtTheInstructionResumesAsFailure) {
  CONTEXT ctx = {};
  ctx.RV_CTX_RESULT = 0x1234;
  ctx.RV_CTX_IP = 0x5678;
  EXCEPTION_RECORD rec = {};
  rec.ExceptionCode = EXCEPTION_ILLEGAL_INSTRUCTION;
  rec.ExceptionAddress = const_cast<void*>(CpuidInstructionAddress());
  EXCEPTION_POINTERS info = {&rec, &ctx};
  EXPECT_EQ(EXCEPTION_CONTINUE_EXECUTION, CpuidFaultHandler(&info));
  EXPECT_EQ(0u, ctx.RV_CTX_RESULT) << "the probe reports failure";
  // It resumes past the instruction, inside the probe.
  const auto insn = reinterpret_cast<uintptr_t>(CpuidInstructionAddress());
  EXPECT_GT(ctx.RV_CTX_IP, insn);
  EXPECT_LT(ctx.RV_CTX_IP, insn + 64);

  CONTEXT other = {};
  other.RV_CTX_IP = 0x5678;
  rec.ExceptionAddress = reinterpret_cast<void*>(0x5678);
  EXCEPTION_POINTERS elsewhere = {&rec, &other};
  EXPECT_EQ(EXCEPTION_CONTINUE_SEARCH, CpuidFaultHandler(&elsewhere)) << "other faults pass on";
  EXPECT_EQ(0x5678u, other.RV_CTX_IP);
}

// The probe fills the array in EAX, EBX, ECX, EDX order and must match a direct leaf 0 query.
TEST(GuardedCpuid, GivesTheProcessorsAnswer) {
  unsigned regs[4] = {};
  ASSERT_TRUE(GuardedCpuid(0, regs));
  unsigned a, b, c, d;
  __get_cpuid(0, &a, &b, &c, &d);
  EXPECT_EQ(a, regs[0]);
  EXPECT_EQ(b, regs[1]);
  EXPECT_EQ(c, regs[2]);
  EXPECT_EQ(d, regs[3]);
}
