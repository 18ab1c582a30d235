// Benchmark program: the same package decoded by libarchive without writing and extracted by
// rv7z, under Wine; prints seconds and bytes for the launcher's table.
#include <gtest/gtest.h>

#include "archive/Rv7z.h"
#include "archive/Rv7zOpenCallBack.h"

#include <archive.h>
#include <archive_entry.h>

#include <cstdio>
#include <cstdlib>

#include "archive_test_support.h"
#include "test_data.h"
#include "test_paths.h"

using namespace archtest;

namespace {

std::wstring EnvPath(const char* name) {
  const char* v = std::getenv(name);
  return v ? rvtest::WinPath(v) : std::wstring();
}

// Every byte decoded, none written: the ceiling for an extraction in this environment.
UInt64 DecodeOnly(const std::wstring& path) {
  CRv7zOpenCallBack input;
  if (!input.Open(path)) return 0;
  struct archive* a = archive_read_new();
  archive_read_support_format_7zip(a);
  UInt64 bytes = 0;
  if (input.Attach(a)) {
    struct archive_entry* entry;
    while (archive_read_next_header(a, &entry) == ARCHIVE_OK) {
      const void* block;
      size_t size;
      la_int64_t offset;
      while (archive_read_data_block(a, &block, &size, &offset) == ARCHIVE_OK) bytes += size;
    }
  }
  archive_read_free(a);
  return bytes;
}

TEST(BenchArchive, DecodeOnlyAndRv7z) {
  std::wstring archive = EnvPath("RV_BENCH_ARCHIVE"), out = EnvPath("RV_BENCH_OUT");
  ASSERT_FALSE(archive.empty() || out.empty()) << "run through the bench launcher";
  // The launcher alternates the order between rounds, so that neither always runs second.
  bool rv7zFirst = std::getenv("RV_BENCH_RV7Z_FIRST") != nullptr;

  UInt64 decoded = 0;
  double decodeSeconds = 0;
  auto decode = [&] {
    double t0 = rvtest::Now();
    decoded = DecodeOnly(archive);
    decodeSeconds = rvtest::Now() - t0;
  };
  if (!rv7zFirst) decode();

  RecordingCallback cb;
  double t0 = rvtest::Now();
  int result = rv7z(Ansi(out).c_str(), Ansi(archive).c_str(), &cb);
  double rv7zSeconds = rvtest::Now() - t0;
  if (rv7zFirst) decode();

  ASSERT_EQ(0, result);
  ASSERT_FALSE(cb.calls.empty());
  UInt64 total = cb.calls.front().value;
  EXPECT_EQ(decoded, total);
  EXPECT_EQ(total, cb.calls.back().value);
  std::printf("BENCH decode %.3f %llu\nBENCH rv7z %.3f %llu\n", decodeSeconds,
              static_cast<unsigned long long>(decoded), rv7zSeconds,
              static_cast<unsigned long long>(total));
  std::fflush(stdout);
}

}  // namespace
