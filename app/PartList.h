// The part list "checkdownloadlist.dat": parsing it into records and looking names up.
#pragma once

#include <string>

#include "app/PartRecord.h"

// The list's file name in the download's temporary folder.
extern const wchar_t kPartListName[];  // "checkdownloadlist.dat"

// A list is refused as a whole (no record appended) beyond this many part files: the progress
// display holds 200 transfers, the archive and the list itself among them.
const int kMaxPartFiles = 198;

enum class PartListStatus {
  kOk,           // every entry line that is well formed gave a record (maybe none)
  kUnreadable,   // no folder given, or the file could not be opened: nothing read
  kTooManyParts, // more than kMaxPartFiles part files: refused, nothing appended
  kUnsafeName,   // a fetched name is no plain file name of one folder (IsPlainWindowsName): refused
};

// Parses the text of a part list and appends one record per entry line to *out, in file order;
// on a refusal nothing is appended. Entry lines that are too long, or hold a field longer than
// 255 bytes, give no record. A fetched name (the archive's, a part's) listed again, in any folder
// or letter case, gives no second record: the first one wins, as in the look-ups.
PartListStatus ParsePartListText(const std::string& bytes, PartRecords* out);

// Reads "checkdownloadlist.dat" in tmpDir (created empty when missing, held exclusively while
// read) and appends its records to *out. False when tmpDir is empty or the file cannot be
// opened; true otherwise, also when the list gave no record or was refused (status says which).
bool ParsePartList(const std::wstring& tmpDir, PartRecords* out, PartListStatus* status = nullptr);

// The first record whose name equals name exactly (byte for byte in the ANSI code page); null
// when none is listed.
const PartRecord* FindPartRecord(const PartRecords& parts, const std::wstring& name);
// The hash and size of the first record whose name equals name exactly; 0 when none is listed.
uint32_t GetExpectedHash(const PartRecords& parts, std::wstring name);
double GetExpectedSize(const PartRecords& parts, std::wstring name);

// The part of path before its (n+1)-th backslash; the whole path when it has no more than n.
std::wstring GetPathPrefix(const std::wstring& path, int n);
