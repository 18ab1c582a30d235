// Reading the executable's own resources into a caller's buffer.
#include "helpers/Resources.h"

#include <cstring>

bool LoadResourceToBuffer(LPCWSTR name, void* buffer, size_t capacity, LPCWSTR type) {
  if (!buffer) return false;
  HRSRC found = FindResourceW(nullptr, name, type);
  if (!found) return false;
  DWORD size = SizeofResource(nullptr, found);
  // The callers read the copy as NUL-terminated text: a zero byte must fit behind it.
  if (size == 0 || size >= capacity) return false;
  HGLOBAL loaded = LoadResource(nullptr, found);
  if (!loaded) return false;
  const void* data = LockResource(loaded);
  if (!data) return false;
  std::memcpy(buffer, data, size);
  static_cast<unsigned char*>(buffer)[size] = 0;
  FreeResource(loaded);
  return true;
}
