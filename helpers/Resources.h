// Reader of the executable's own resources into a caller's buffer.
#pragma once
#include <winsock2.h>
#include <windows.h>
#include <cstddef>

// Copies the resource (name or MAKEINTRESOURCEW id, type) to the start of the buffer and puts one
// zero byte behind it, so the copy can be read as text. Refuses (false, buffer untouched) a missing
// or empty resource and one that leaves no room for that zero byte within the capacity.
bool LoadResourceToBuffer(LPCWSTR name, void* buffer, size_t capacity, LPCWSTR type);
