// Reading the executable's own resources into a file or a caller's buffer.
#include "helpers/Resources.h"

#include <cstring>

BOOL ExtractResourceToFile(WORD id, LPCWSTR type, LPCWSTR targetPath) {
  HMODULE self = GetModuleHandleW(nullptr);
  HRSRC found = FindResourceW(self, MAKEINTRESOURCEW(id), type);
  if (!found) return FALSE;
  HGLOBAL loaded = LoadResource(self, found);
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (!data) return FALSE;
  DWORD size = SizeofResource(self, found);

  HANDLE file = CreateFileW(targetPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FALSE;
  DWORD written = 0;
  WriteFile(file, data, size, &written, nullptr);
  CloseHandle(file);
  return written == size;
}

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
