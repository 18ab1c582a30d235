// MD5: the test suite of RFC 1321, and the same digests when the input arrives in pieces.
#include <gtest/gtest.h>

#include <string>

#include "helpers/Md5.h"
#include "helpers/StringConv.h"

namespace {

struct Md5Case {
  std::string text;
  const wchar_t* digest;
};

// RFC 1321, appendix A.5, in uppercase.
const Md5Case kRfc1321Suite[] = {
    {"", L"D41D8CD98F00B204E9800998ECF8427E"},
    {"a", L"0CC175B9C0F1B6A831C399E269772661"},
    {"abc", L"900150983CD24FB0D6963F7D28E17F72"},
    {"message digest", L"F96B697D7CB7938D525A2F31AAF161D0"},
    {"abcdefghijklmnopqrstuvwxyz", L"C3FCD3D76192E4007DFB496CCA67E13B"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     L"D174AB98D277D9F5A5611C2C9F419D9F"},
    {"1234567890123456789012345678901234567890"
     "1234567890123456789012345678901234567890",
     L"57EDF4A22BE3C955AC49DA2E2107B67A"},
};

// The buffer is pre-filled with '#' so that a digest written without its terminating zero shows up
// in the check below instead of passing unnoticed.
std::wstring Md5Hex(const std::string& text) {
  wchar_t out[64];
  std::fill(std::begin(out), std::end(out), L'#');
  MD5String(text.c_str(), out);
  EXPECT_EQ(L'\0', out[32]) << "terminated after 32 characters";
  return out;
}

// The digest of the text added in pieces of the given size.
std::wstring Md5HexInPieces(const std::string& text, size_t piece) {
  // The context is set up by hand with MD5's standard four starting words, a zero bit count and an
  // empty block buffer. The pieces are then fed through the same update and final steps a
  // streaming caller would use.
  MD5_CTX ctx = {{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476}, {0, 0}, {}};
  // The last piece may be shorter than the others. For example, 1000 bytes in pieces of 64 gives
  // 15 full pieces and a final 40. An empty text skips the loop and goes straight to MD5Final.
  for (size_t at = 0; at < text.size(); at += piece) {
    size_t n = std::min(piece, text.size() - at);
    MD5Update(&ctx, reinterpret_cast<const unsigned char*>(text.data() + at),
              static_cast<unsigned int>(n));
  }
  unsigned char digest[16];
  MD5Final(digest, &ctx);
  wchar_t hex[33];
  // Each swprintf call has room for three characters: two hex digits and a zero, which the next
  // call overwrites. The zero written by the last call, at index 32, ends the string.
  for (int i = 0; i < 16; ++i) swprintf(hex + 2 * i, 3, L"%02X", digest[i]);
  return hex;
}

}  // namespace

TEST(MD5String, Rfc1321TestSuite) {
  for (const auto& c : kRfc1321Suite) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.digest, Md5Hex(c.text));
  }
}

TEST(MD5String, GbkTextIsHashedAsItsBytes) {
  // The bytes D6D0 CEC4 ("中文" in GBK), not their UTF-16 or UTF-8 forms.
  EXPECT_EQ(L"BCCE109775E8E1972E9F5FCDA3E12895", Md5Hex(WStringToString(L"\x4E2D\x6587")));
}

TEST(MD5Update, PiecesAcrossBlockBoundariesGiveTheSameDigest) {
  std::string text;
  for (int i = 0; i < 1000; ++i) text += static_cast<char>('a' + i % 26);
  const std::wstring whole = Md5Hex(text);
  // The sizes sit around MD5's 64-byte block and its 56-byte padding limit. Pieces then end just
  // before, on and just after block edges, and one piece of 999 leaves a single byte for a second
  // update.
  for (size_t piece : {1u, 3u, 55u, 56u, 63u, 64u, 65u, 128u, 999u}) {
    SCOPED_TRACE(piece);
    EXPECT_EQ(whole, Md5HexInPieces(text, piece));
  }
  // In 7-byte pieces the empty text gives no update at all, and "a" and "abc" arrive in a single
  // short piece.
  for (const auto& c : kRfc1321Suite) EXPECT_EQ(c.digest, Md5HexInPieces(c.text, 7)) << c.text;
}

// After MD5Final every byte of the context must read zero, so no state derived from "secret" stays
// in memory.
TEST(MD5Final, WipesTheContext) {
  MD5_CTX ctx = {{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476}, {0, 0}, {}};
  MD5Update(&ctx, reinterpret_cast<const unsigned char*>("secret"), 6);
  unsigned char digest[16];
  MD5Final(digest, &ctx);
  const unsigned char* raw = reinterpret_cast<const unsigned char*>(&ctx);
  EXPECT_EQ(std::string(sizeof ctx, '\0'), std::string(raw, raw + sizeof ctx));
}
