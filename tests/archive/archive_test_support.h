// Shared pieces of the extraction tests: fixture paths, ANSI paths, a callback that records
// every call, and a byte-for-byte comparison of two folder trees.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "archive/SevenZipCallback.h"

namespace archtest {

// A file the fixture script made: "arc/x.7z", "src/tree".
std::wstring Fixture(const std::string& relative);
// Wide text in the ANSI code page, as rv7z takes its paths.
std::string Ansi(const std::wstring& text);

// One call the adapter made into the callback.
struct Call {
  enum Kind { kTotal, kCompleted, kFileDone } kind;
  UInt64 value = 0;
  std::wstring path;
  // For FileDone: whether nobody held the item open any more, and its size then.
  bool closed = false;
  UInt64 sizeOnDisk = 0;
};

class RecordingCallback : public ISevenZipCallback {
 public:
  void SetTotal(UInt64 total) override;
  HRESULT SetCompleted(const UInt64* done) override;
  void Reserved(UInt32) override;
  void FileDone(const wchar_t* fullPath) override;

  std::vector<Call> calls;
  std::vector<std::wstring> FileDonePaths() const;
};

struct TreeEntry {
  bool dir = false;
  std::string bytes;
  FILETIME mtime = {};
  DWORD attributes = 0;
};
// Every file and folder below root by relative path ("a\\b.txt").
std::map<std::wstring, TreeEntry> ReadTree(const std::wstring& root);
// Empty when the trees hold the same names, kinds and bytes (and file times when asked);
// otherwise what differs.
std::string CompareTrees(const std::wstring& expected, const std::wstring& actual, bool times);

bool Exists(const std::wstring& path);

}  // namespace archtest
