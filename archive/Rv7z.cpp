// The extraction entry: argument checks, code-page conversion, the output folder, results.
#include "archive/Rv7z.h"

#include <string>

#include "archive/Extract.h"
#include "helpers/StringConv.h"

namespace {

// An empty output folder is the current folder, given in full so that reported paths are.
std::wstring OutputFolder(const char* outDir) {
  std::wstring folder = StringToWString(outDir);
  if (!folder.empty()) return folder;
  DWORD n = GetCurrentDirectoryW(0, nullptr);
  std::wstring current(n, L'\0');
  n = GetCurrentDirectoryW(n, &current[0]);
  current.resize(n);
  return current;
}
}  // namespace

int rv7z(const char* outDir, const char* archivePath, ISevenZipCallback* callback) {
  return rv7zWithCause(outDir, archivePath, callback, nullptr);
}

int rv7zWithCause(const char* outDir, const char* archivePath, ISevenZipCallback* callback, Rv7zFailure* failure) {
  Rv7zFailure cause = Rv7zFailure::kArchive;
  int result = 1;
  if (archivePath && outDir) {
    OutputDebugStringA("rv7z----------------+1");
    OutputDebugStringA(archivePath);
    try {
      result = Extract(StringToWString(archivePath), OutputFolder(outDir), callback, &cause);
    } catch (...) {  // memory ran out, or the caller's callback threw: not the archive's bytes
      result = 6;
      cause = Rv7zFailure::kReading;
    }
  }
  if (failure) *failure = result == 0 ? Rv7zFailure::kNone : cause;
  return result;
}
