/*
 * Two diagnostic tests driven by environment variables, with no checks on what they find. Sweep
 * reads the file named by RV_PROBE_LIST, one archive path per line, extracts each one with rv7z
 * into a fresh folder and prints its result code and FileDone count. Seekable opens the file named
 * by RV_PROBE_FILE with libarchive's seekable zip reader, then again with the streamable reader
 * added, and prints every entry it reads and the final status. Each test asserts only that its
 * variable and file are present.
 */
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include "archive/Rv7z.h"
#include "archive_test_support.h"
#include "test_paths.h"
using namespace archtest;
TEST(Probe, Sweep) {
  const char* list = std::getenv("RV_PROBE_LIST");
  ASSERT_TRUE(list);
  FILE* f = std::fopen(list, "r");
  ASSERT_TRUE(f);
  char line[1024];
  while (std::fgets(line, sizeof line, f)) {
    std::string p(line);
    while (!p.empty() && (p.back() == '\n' || p.back() == '\r')) p.pop_back();
    std::wstring out = rvtest::FreshDir("probe");
    RecordingCallback cb;
    int r = rv7z(Ansi(out).c_str(), Ansi(rvtest::WinPath(p)).c_str(), &cb);
    std::printf("PROBE %s %d %zu\n", p.c_str(), r, cb.FileDonePaths().size());
  }
  std::fclose(f);
}
#include <archive.h>
#include <archive_entry.h>
TEST(Probe, Seekable) {
  const char* file = std::getenv("RV_PROBE_FILE");
  ASSERT_TRUE(file);
  // Mode 0 registers only the seekable zip reader and mode 1 adds the streamable one, so the
  // printed format names show which reader took each entry.
  for (int mode = 0; mode < 2; ++mode) {
    struct archive* a = archive_read_new();
    archive_read_support_format_zip_seekable(a);
    if (mode) archive_read_support_format_zip_streamable(a);
    int r = archive_read_open_filename(a, file, 10240);
    std::printf("SEEKABLE mode %d open %d %s\n", mode, r, archive_error_string(a));
    struct archive_entry* e;
    while ((r = archive_read_next_header(a, &e)) == ARCHIVE_OK) std::printf("  %s fmt %s\n", archive_entry_pathname(e), archive_format_name(a));
    std::printf("  end %d %s\n", r, archive_error_string(a));
    archive_read_free(a);
  }
}
