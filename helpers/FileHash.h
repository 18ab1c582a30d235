// The block-wise SuperFastHash by which downloaded files are checked against the part list.
#pragma once
#include <cstdint>
#include <cstdio>

// SuperFastHash of the bytes starting from the given value; 0 for a null pointer or count < 1.
uint32_t SuperFastHash(const char* data, int length, uint32_t start);
// Hashes the whole stream in 64 KiB blocks, seeded with (the low 32 bits of) its size; the stream
// is left after the bytes read. 0 when the stream cannot be measured or read to its end.
uint32_t HashFileStream(FILE* stream);
// Opens the file (ANSI code page path), hashes it and closes it; 0 when it cannot be opened.
uint32_t GetFileHash(const char* path);
