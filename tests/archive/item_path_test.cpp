// The item path rules: what is kept, how it is normalised, what is refused.
#include <gtest/gtest.h>

#include "archive/ItemPath.h"

namespace {

// One table row: the stored name, whether MakeSafeItemPath accepts it, and the relative path
// expected when it does. Refused rows leave relative null.
struct PathCase {
  const wchar_t* stored;
  bool safe;
  const wchar_t* relative;
};

class ItemPathRules : public ::testing::TestWithParam<PathCase> {};

// The accept or refuse answer must match safe, but the output is compared only for accepted names,
// so what rel holds after a refusal is not checked.
TEST_P(ItemPathRules, Apply) {
  const PathCase& c = GetParam();
  std::wstring rel;
  EXPECT_EQ(c.safe, MakeSafeItemPath(c.stored, &rel));
  if (c.safe) {
    EXPECT_EQ(std::wstring(c.relative), rel);
  }
}

// Accepted: a null or empty name becomes "[Content]". Slashes become backslashes. Empty and "."
// segments and trailing separators go ("./" gives ""). Dots inside names stay, and "COM10" is no
// device. Refused: ".." anywhere, rooted, UNC and drive paths, a colon stream, names ending in a
// dot or space, device names even with an extension, and wildcard or control characters.
INSTANTIATE_TEST_SUITE_P(
    Table, ItemPathRules,
    ::testing::Values(
        PathCase{nullptr, true, L"[Content]"}, PathCase{L"", true, L"[Content]"},
        PathCase{L"a/b/c.txt", true, L"a\\b\\c.txt"}, PathCase{L"a\\b\\", true, L"a\\b"},
        PathCase{L"./a//b/./c", true, L"a\\b\\c"}, PathCase{L"./", true, L""},
        PathCase{L"..a/b..c/.hidden", true, L"..a\\b..c\\.hidden"},
        PathCase{L"中文目录/说明.txt", true, L"中文目录\\说明.txt"},
        PathCase{L"console.txt/COM10", true, L"console.txt\\COM10"},
        PathCase{L"../x", false, nullptr}, PathCase{L"a/../../x", false, nullptr},
        PathCase{L"a/..", false, nullptr}, PathCase{L"/etc/x", false, nullptr},
        PathCase{L"\\x", false, nullptr}, PathCase{L"\\\\server\\share\\x", false, nullptr},
        PathCase{L"C:x", false, nullptr}, PathCase{L"c:/x", false, nullptr},
        PathCase{L"a.txt:stream", false, nullptr}, PathCase{L"a/.. /x", false, nullptr},
        PathCase{L"a/.../x", false, nullptr}, PathCase{L"name.", false, nullptr},
        PathCase{L"name ", false, nullptr}, PathCase{L"a/NUL", false, nullptr},
        PathCase{L"aux.txt", false, nullptr}, PathCase{L"Lpt1.log", false, nullptr},
        PathCase{L"a?b", false, nullptr}, PathCase{L"a\x01" L"b", false, nullptr}));

}  // namespace
