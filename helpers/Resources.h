// Readers of the executable's own resources: to a file, or into a caller's buffer.
#pragma once
#include <winsock2.h>
#include <windows.h>
#include <cstddef>

// Writes the resource (integer id, type) to the target path, replacing an existing file.
// TRUE exactly when the whole resource was written; a missing resource creates no file.
BOOL ExtractResourceToFile(WORD id, LPCWSTR type, LPCWSTR targetPath);
// Copies the resource (name or MAKEINTRESOURCEW id, type) to the start of the buffer and puts one
// zero byte behind it, so the copy can be read as text. Refuses (false, buffer untouched) a missing
// or empty resource and one that leaves no room for that zero byte within the capacity.
bool LoadResourceToBuffer(LPCWSTR name, void* buffer, size_t capacity, LPCWSTR type);
