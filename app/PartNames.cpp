// Name classes of the part list. Any thread.
#include "app/PartNames.h"

const char kArchiveName[] = "lumora.7z";

namespace {

// Compares only the prefix's length of bytes; a name shorter than the prefix compares unequal, so
// "c" is no "c3" name.
bool StartsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

}  // namespace

PartClass ClassifyPartName(const std::string& name) {
  // The exact archive name is tested first; any other name is a part only by its prefix.
  if (name == kArchiveName) return PartClass::kArchive;
  if (StartsWith(name, "data") || StartsWith(name, "c3")) return PartClass::kPart;
  return PartClass::kOther;
}

bool IsC3PartName(const std::string& name) { return StartsWith(name, "c3"); }
