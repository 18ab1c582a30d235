// Reading the program's own resources into files and into size-checked buffers.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "helpers/Resources.h"
#include "test_paths.h"

namespace {

const std::string& Sample() {
  static const std::string bytes =
      rvtest::ReadFileBytes(rvtest::SourcePath("tests/helpers/resource_sample.txt"));
  return bytes;
}

}  // namespace

TEST(ExtractResourceToFile, WritesTheWholeResourceReplacingAFile) {
  ASSERT_FALSE(Sample().empty());
  std::wstring target = rvtest::FreshDir("extract") + L"\\agreement.html";
  ASSERT_TRUE(rvtest::WriteFileBytes(target, std::string(Sample().size() * 3, 'x')));
  EXPECT_TRUE(ExtractResourceToFile(101, L"TXT", target.c_str()));
  EXPECT_EQ(Sample(), rvtest::ReadFileBytes(target));
}

TEST(ExtractResourceToFile, MissingResourceCreatesNoFile) {
  std::wstring dir = rvtest::FreshDir("extract_missing");
  struct Case {
    const char* name;
    WORD id;
    const wchar_t* type;
  } cases[] = {{"unknown id", 999, L"TXT"}, {"id of another type", 101, L"PNG"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::wstring target = dir + L"\\out.bin";
    EXPECT_FALSE(ExtractResourceToFile(c.id, c.type, target.c_str()));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(target.c_str()));
  }
}

TEST(ExtractResourceToFile, UnwritableTargetFails) {
  std::wstring target = rvtest::FreshDir("extract_unwritable") + L"\\absent\\out.bin";
  EXPECT_FALSE(ExtractResourceToFile(101, L"TXT", target.c_str()));
}

TEST(LoadResourceToBuffer, CopiesWithAZeroByteBehindOrRefuses) {
  const size_t size = Sample().size();
  const unsigned char kFill = 0xAA;  // shows what the call left untouched
  struct Case {
    const char* name;
    LPCWSTR resource;
    size_t capacity;
    bool copied;
  } cases[] = {
      {"room for the zero byte", MAKEINTRESOURCEW(101), size + 1, true},
      {"generous buffer", MAKEINTRESOURCEW(101), size + 100, true},
      {"by name", L"NAMEDSAMPLE", size + 100, true},
      {"no room for the zero byte", MAKEINTRESOURCEW(101), size, false},
      {"too small", MAKEINTRESOURCEW(101), size / 2, false},
      {"missing", MAKEINTRESOURCEW(999), size + 100, false},
      {"empty resource", MAKEINTRESOURCEW(102), size + 100, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<unsigned char> buf(size + 100, kFill);
    EXPECT_EQ(c.copied, LoadResourceToBuffer(c.resource, buf.data(), c.capacity, L"TXT"));
    if (c.copied) {
      EXPECT_EQ(Sample(), std::string(buf.begin(), buf.begin() + size));
      EXPECT_EQ(0, buf[size]);
      EXPECT_EQ(std::vector<unsigned char>(buf.size() - size - 1, kFill),
                std::vector<unsigned char>(buf.begin() + size + 1, buf.end()));
    } else {
      EXPECT_EQ(std::vector<unsigned char>(buf.size(), kFill), buf) << "buffer untouched";
    }
  }
}
