// MD5 message digest (RFC 1321) and its uppercase-hexadecimal convenience entry.
#pragma once
#include <cstdint>

struct MD5_CTX {
  uint32_t state[4];     // A, B, C, D
  uint32_t count[2];     // bits hashed so far, low word first
  unsigned char buffer[64];  // input not yet transformed
};

// Adds bytes to the digest.
void MD5Update(MD5_CTX* context, const unsigned char* input, unsigned int length);
// Transforms one 64-byte block into the state.
void MD5Transform(MD5_CTX* context, const unsigned char block[64]);
// Pads, writes the 16-byte digest and wipes the context.
void MD5Final(unsigned char digest[16], MD5_CTX* context);
// Hashes the NUL-terminated text; writes 32 uppercase hexadecimal characters and a terminator
// (the output must hold 33 wide characters).
void MD5String(const char* text, wchar_t* output);
