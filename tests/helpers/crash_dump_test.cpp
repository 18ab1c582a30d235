// The crash-dump filter: a child program that crashes leaves a minidump of its exception.
#include <winsock2.h>
#include <windows.h>
#include <dbghelp.h>

#include <gtest/gtest.h>

#include <cstring>

#include "child_process.h"
#include "test_paths.h"

namespace {

// The exception record of a minidump, or null when the dump has none.
const MINIDUMP_EXCEPTION_STREAM* ExceptionOf(const std::string& dump) {
  if (dump.size() < sizeof(MINIDUMP_HEADER)) return nullptr;
  MINIDUMP_HEADER header;
  memcpy(&header, dump.data(), sizeof header);
  if (memcmp(&header.Signature, "MDMP", 4) != 0) return nullptr;
  for (ULONG32 i = 0; i < header.NumberOfStreams; ++i) {
    size_t at = header.StreamDirectoryRva + i * sizeof(MINIDUMP_DIRECTORY);
    if (at + sizeof(MINIDUMP_DIRECTORY) > dump.size()) return nullptr;
    MINIDUMP_DIRECTORY entry;
    memcpy(&entry, dump.data() + at, sizeof entry);
    if (entry.StreamType == ExceptionStream &&
        entry.Location.Rva + sizeof(MINIDUMP_EXCEPTION_STREAM) <= dump.size())
      return reinterpret_cast<const MINIDUMP_EXCEPTION_STREAM*>(dump.data() + entry.Location.Rva);
  }
  return nullptr;
}

}  // namespace

TEST(CrashDumpFilter, CrashingChildWritesItsDumpIntoTheCurrentFolder) {
  std::wstring dir = rvtest::FreshDir("crash_dump");
  // The filter lets the process end quietly, with the exception's code as its exit code.
  EXPECT_EQ(static_cast<long>(EXCEPTION_ACCESS_VIOLATION), helperstest::RunChild(L"crash", dir));
  std::string dump = rvtest::ReadFileBytes(dir + L"\\RavelinDownload.dmp");
  ASSERT_GE(dump.size(), sizeof(MINIDUMP_HEADER));
  const MINIDUMP_EXCEPTION_STREAM* crash = ExceptionOf(dump);
  ASSERT_NE(nullptr, crash) << "the dump records the exception";
  EXPECT_EQ(static_cast<ULONG32>(EXCEPTION_ACCESS_VIOLATION), crash->ExceptionRecord.ExceptionCode);
  EXPECT_NE(0u, crash->ThreadId);
}
