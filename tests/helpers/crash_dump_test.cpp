// The crash-dump filter: a child program that crashes leaves a minidump of its exception where it
// was told to, and nowhere else.
#include <winsock2.h>
#include <windows.h>
#include <dbghelp.h>

#include <gtest/gtest.h>

#include <cstring>

#include "child_process.h"
#include "planted_links.h"
#include "scratch_files.h"
#include "test_paths.h"

using helperstest::PlantedLinks;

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

// The dump goes only to the folder set for it, through a confirmed handle: never into the
// current folder (the executable's, which its user can change), never through a link planted as
// the dump or on the way to it. Whatever happens to the dump, the process ends quietly with the
// exception's code.
TEST(CrashDumpFilter, WritesTheDumpOnlyWhereItWasSetAndNeverThroughALink) {
  helperstest::PlantedLinks planted("crash_dump");
  ASSERT_TRUE(planted.made());
  std::wstring folder = planted.At(L"held");
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  std::wstring current = planted.At(L"current");
  ASSERT_TRUE(CreateDirectoryW(current.c_str(), nullptr));
  std::wstring linked = planted.At(L"linked");
  ASSERT_TRUE(CreateDirectoryW(linked.c_str(), nullptr));
  helperstest::ScopedFileLink dumpLink(linked + L"\\RavelinDownload.dmp", planted.outside() + L"\\keep.txt");
  ASSERT_TRUE(dumpLink.made());
  const struct {
    const char* name;
    std::wstring folder;  // given to the child; empty: none set
    bool written;
  } rows[] = {
      {"no folder set", L"", false},
      {"the folder set", folder, true},
      {"the dump a link", linked, false},
      {"a link on the way", planted.At(PlantedLinks::kUp), false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::wstring args = row.folder.empty() ? L"crash" : L"crash \"" + row.folder + L"\"";
    EXPECT_EQ(static_cast<long>(EXCEPTION_ACCESS_VIOLATION), helperstest::RunChild(args, current));
    EXPECT_TRUE(helperstest::ListNames(current).empty()) << "nothing in the current folder";
    EXPECT_TRUE(planted.OutsideUntouched());
    if (!row.written) continue;
    std::string dump = rvtest::ReadFileBytes(row.folder + L"\\RavelinDownload.dmp");
    ASSERT_GE(dump.size(), sizeof(MINIDUMP_HEADER));
    const MINIDUMP_EXCEPTION_STREAM* crash = ExceptionOf(dump);
    ASSERT_NE(nullptr, crash) << "the dump records the exception";
    EXPECT_EQ(static_cast<ULONG32>(EXCEPTION_ACCESS_VIOLATION), crash->ExceptionRecord.ExceptionCode);
    EXPECT_NE(0u, crash->ThreadId);
  }
}
