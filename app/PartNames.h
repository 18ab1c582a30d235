// The name classes of the part list and the test that a listed name is a safe local file name.
#pragma once

#include <string>

enum class PartClass { kArchive, kPart, kOther };

// The package archive's name in the part list.
extern const char kArchiveName[];  // "lumora.7z"

// Byte-exact, case-sensitive: "lumora.7z" is the archive, names beginning with "data" or "c3"
// are part files, everything else is fetched by no one.
PartClass ClassifyPartName(const std::string& name);
// Part files whose names begin with "c3" have error types of their own.
bool IsC3PartName(const std::string& name);
// True when the name (ANSI code page) can become a file directly in the install folder: no path
// separator, colon, "..", character Windows refuses in a name, or device name (CON, NUL.txt...).
// The empty name is accepted: it is never used as a file.
bool IsSafePartName(const std::string& name);
