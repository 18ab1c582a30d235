// MD5 message digest, RFC 1321.
#include "helpers/Md5.h"

#include <cstring>
#include <cwchar>

namespace {

// n is always between 4 and 23 here, so neither shift reaches 32.
inline uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }
inline uint32_t F(uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (~x & z); }
inline uint32_t G(uint32_t x, uint32_t y, uint32_t z) { return (x & z) | (y & ~z); }
inline uint32_t H(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
inline uint32_t I(uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); }

// Per-step shift amounts, four per round, and T[i] = floor(2^32 * |sin(i + 1)|).
const int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};
const uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// Writes little-endian words as bytes; bytes must be a multiple of four. For example, 0x67452301
// becomes 01 23 45 67.
void Encode(unsigned char* out, const uint32_t* in, unsigned int bytes) {
  for (unsigned int i = 0, j = 0; j < bytes; ++i, j += 4) {
    out[j] = static_cast<unsigned char>(in[i]);
    out[j + 1] = static_cast<unsigned char>(in[i] >> 8);
    out[j + 2] = static_cast<unsigned char>(in[i] >> 16);
    out[j + 3] = static_cast<unsigned char>(in[i] >> 24);
  }
}

}  // namespace

void MD5Transform(MD5_CTX* context, const unsigned char block[64]) {
  uint32_t x[16];
  // The block's 64 bytes are read as 16 little-endian words.
  for (int i = 0; i < 16; ++i)
    x[i] = uint32_t(block[4 * i]) | uint32_t(block[4 * i + 1]) << 8 |
           uint32_t(block[4 * i + 2]) << 16 | uint32_t(block[4 * i + 3]) << 24;
  uint32_t a = context->state[0], b = context->state[1], c = context->state[2],
           d = context->state[3];
  for (int step = 0; step < 64; ++step) {
    int round = step / 16;
    uint32_t f;
    int k;  // which word of the block this step adds
    switch (round) {
      case 0: f = F(b, c, d); k = step; break;
      // Round 2 starts at word 1 and steps by 5: step 16 gives (80 + 1) % 16 = 1, and step 17
      // gives 6.
      case 1: f = G(b, c, d); k = (5 * step + 1) % 16; break;
      // Round 3 starts at word 5 and steps by 3: step 32 gives (96 + 5) % 16 = 5, and step 33
      // gives 8.
      case 2: f = H(b, c, d); k = (3 * step + 5) % 16; break;
      // Round 4 starts at word 0 and steps by 7: step 48 gives 336 % 16 = 0, and step 49 gives 7.
      default: f = I(b, c, d); k = (7 * step) % 16; break;
    }
    uint32_t sum = a + f + x[k] + kSine[step];
    // The four words rotate one place each step; only b takes the new value.
    a = d;
    d = c;
    c = b;
    b = b + Rotl(sum, kShift[round][step % 4]);
  }
  // The block's result is added to the running state, wrapping modulo 2^32.
  context->state[0] += a;
  context->state[1] += b;
  context->state[2] += c;
  context->state[3] += d;
  std::memset(x, 0, sizeof x);  // no message words left on the stack
}

void MD5Update(MD5_CTX* context, const unsigned char* input, unsigned int length) {
  // count holds the message length in bits, low word first, so index is the number of bytes
  // waiting in buffer.
  unsigned int index = (context->count[0] >> 3) & 0x3F;
  uint32_t addedBits = static_cast<uint32_t>(length) << 3;
  // Carries into the high word when the low word wraps; the next line adds the bits of length * 8
  // that did not fit in 32.
  if ((context->count[0] += addedBits) < addedBits) context->count[1]++;
  context->count[1] += static_cast<uint32_t>(length) >> 29;

  unsigned int partLen = 64 - index;
  unsigned int i = 0;
  // Worked example: 10 bytes waiting and a length of 100 give a partLen of 54. The buffer is
  // filled and hashed, no whole block remains, and the last 46 bytes wait at buffer[0].
  if (length >= partLen) {
    std::memcpy(&context->buffer[index], input, partLen);
    MD5Transform(context, context->buffer);
    for (i = partLen; i + 63 < length; i += 64) MD5Transform(context, &input[i]);
    index = 0;
  }
  if (length > i) std::memcpy(&context->buffer[index], &input[i], length - i);
}

void MD5Final(unsigned char digest[16], MD5_CTX* context) {
  static const unsigned char kPadding[64] = {0x80};
  unsigned char bits[8];
  // The length is taken before padding because the padding's own updates change count.
  Encode(bits, context->count, 8);
  unsigned int index = (context->count[0] >> 3) & 0x3F;
  // Pads to 56 bytes modulo 64, always adding at least one byte: index 10 gives 46, index 56 gives
  // 64, and index 60 gives 60.
  unsigned int padLen = index < 56 ? 56 - index : 120 - index;
  MD5Update(context, kPadding, padLen);
  MD5Update(context, bits, 8);
  Encode(digest, context->state, 16);
  // The context is wiped after use and must be set up again before reuse.
  std::memset(context, 0, sizeof *context);
}

void MD5String(const char* text, wchar_t* output) {
  // A null text hashes as the empty string; hashing stops at the first NUL byte.
  if (!text) text = "";
  // The RFC 1321 initial chaining values, a zero bit count and an empty buffer.
  MD5_CTX context = {{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476}, {0, 0}, {}};
  MD5Update(&context, reinterpret_cast<const unsigned char*>(text),
            static_cast<unsigned int>(std::strlen(text)));
  unsigned char digest[16];
  MD5Final(digest, &context);
  static const wchar_t kHex[] = L"0123456789ABCDEF";
  // output needs 33 wide characters: 32 uppercase hex digits, high nibble first, and the
  // terminator.
  for (int i = 0; i < 16; ++i) {
    output[2 * i] = kHex[digest[i] >> 4];
    output[2 * i + 1] = kHex[digest[i] & 0x0F];
  }
  output[32] = L'\0';
}
