// The interface through which an extraction reports its total, its progress and each finished item.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <cstdint>

typedef std::uint64_t UInt64;
typedef std::uint32_t UInt32;

// Implemented by the caller of rv7z; every call happens on the extracting thread before rv7z
// returns. The slot order is part of the contract: FileDone must stay in the fifth slot.
class ISevenZipCallback {
 public:
  virtual ~ISevenZipCallback() {}
  // The unpacked bytes the extraction will write, once before the first item.
  virtual void SetTotal(UInt64 total) = 0;
  // The unpacked bytes written so far; the extraction ignores the result.
  virtual HRESULT SetCompleted(const UInt64* done) = 0;
  // Never called; keeps FileDone in its slot.
  virtual void Reserved(UInt32) = 0;
  // One item (file or folder) is complete on disk: its full path, never null.
  virtual void FileDone(const wchar_t* fullPath) = 0;
};
