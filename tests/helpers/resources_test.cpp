// Reading the program's own resources into size-checked buffers.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "helpers/Resources.h"
#include "test_paths.h"

namespace {

// The sample is read once into a function-local static and serves as the expected bytes for the
// resources by id 101 and by name.
const std::string& Sample() {
  static const std::string bytes =
      rvtest::ReadFileBytes(rvtest::SourcePath("tests/helpers/resource_sample.txt"));
  return bytes;
}

}  // namespace

TEST(LoadResourceToBuffer, CopiesWithAZeroByteBehindOrRefuses) {
  const size_t size = Sample().size();
  const unsigned char kFill = 0xAA;  // shows what the call left untouched
  // Capacity must be at least size + 1. Equal to size is refused, as are the missing id 999 and
  // the empty resource 102.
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
    // The buffer is always size + 100 long whatever the capacity, so any write past the stated
    // capacity would show as changed fill bytes.
    std::vector<unsigned char> buf(size + 100, kFill);
    EXPECT_EQ(c.copied, LoadResourceToBuffer(c.resource, buf.data(), c.capacity, L"TXT"));
    // A copy must match the sample, put a zero at index size and leave every later byte at kFill.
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
