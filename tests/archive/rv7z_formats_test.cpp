// Every format and method the installer may meet, extracted and compared byte for byte with
// the tree it was made from.
#include <gtest/gtest.h>

#include "archive/Rv7z.h"
#include "archive_test_support.h"
#include "test_paths.h"

using namespace archtest;

namespace {

struct FormatCase {
  const char* archive;
  const char* source;  // the tree under fixtures/src it was made from, or unpacked to
  bool times;          // the format keeps modification times exactly
  bool readOnly;       // the format keeps the read-only attribute
  bool folderItems;    // the format stores folders as items of their own
};

class Rv7zFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(Rv7zFormats, ExtractsTheWholeTreeByteForByte) {
  const FormatCase& c = GetParam();
  std::wstring out = rvtest::FreshDir(std::string("fmt_") + c.archive);
  RecordingCallback cb;
  ASSERT_EQ(0, rv7z(Ansi(out).c_str(), Ansi(Fixture(std::string("arc/") + c.archive)).c_str(), &cb));
  EXPECT_EQ("", CompareTrees(Fixture(std::string("src/") + c.source), out, c.times));
  auto want = ReadTree(Fixture(std::string("src/") + c.source)), got = ReadTree(out);
  for (const auto& w : want) {
    if (!c.readOnly || w.second.dir) continue;
    EXPECT_EQ(w.second.attributes & FILE_ATTRIBUTE_READONLY, got[w.first].attributes & FILE_ATTRIBUTE_READONLY)
        << Ansi(w.first);
  }
  size_t items = 0;
  for (const auto& w : want) items += c.folderItems || !w.second.dir;
  EXPECT_EQ(items, cb.FileDonePaths().size());
}

INSTANTIATE_TEST_SUITE_P(
    All, Rv7zFormats,
    ::testing::Values(FormatCase{"lzma_solid.7z", "tree", true, true, true},
                      FormatCase{"lzma2_nonsolid.7z", "tree", true, true, true},
                      FormatCase{"ppmd.7z", "tree", true, true, true},
                      FormatCase{"bcj_lzma2.7z", "tree", true, true, true},
                      FormatCase{"中文包.7z", "tree", true, true, true},
                      FormatCase{"7zip.zip", "tree", true, true, true},
                      FormatCase{"infozip.zip", "tree", true, true, true},
                      FormatCase{"gcab.cab", "cabtree", true, false, false},
                      FormatCase{"rar_windows.rar", "rar_windows", true, true, true},
                      FormatCase{"rar_binary_data.rar", "rar_binary_data", true, true, true},
                      // RAR 4 without its end-of-archive block (WinRAR's -en)
                      FormatCase{"rar_noeof.rar", "rar_noeof", true, true, true},
                      FormatCase{"rar5_win32.rar", "rar5_win32", true, true, true},
                      FormatCase{"rar5_multiple_files_solid.rar", "rar5_multiple_files_solid", true, true, true}),
    [](const ::testing::TestParamInfo<FormatCase>& info) {
      std::string name;
      for (const char* p = info.param.archive; *p; ++p)
        name += (isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
      return name + "_" + std::to_string(info.index);
    });

}  // namespace
