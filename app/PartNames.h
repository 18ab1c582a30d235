// The name classes of the part list.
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
