// The part list: parsing (folder lines by indentation, entry lines with four bracket fields) and
// looking a file up by its exact name. Any thread.
#include "app/PartList.h"

#include <winsock2.h>
#include <windows.h>

#include "helpers/ConfirmedFile.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "app/PartNames.h"
#include "helpers/StringConv.h"
#include "helpers/WindowsName.h"

const wchar_t kPartListName[] = L"checkdownloadlist.dat";

namespace {

// A line (in the ANSI code page) of more than this many bytes is malformed, as is a field
// or name of more than kMaxField bytes.
const size_t kMaxLine = 10239;
const size_t kMaxField = 255;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string Trim(const std::string& text) {
  size_t first = 0, last = text.size();
  while (first < last && IsBlank(text[first])) ++first;
  while (last > first && IsBlank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

// Each byte is the character of the same code, then the line is in the ANSI code page.
std::string LineToAnsi(const std::string& raw) {
  std::wstring wide(raw.size(), L'\0');
  for (size_t i = 0; i < raw.size(); ++i) wide[i] = static_cast<unsigned char>(raw[i]);
  return WStringToString(wide);
}

// The next bracket field of *rest; *rest moves past the field's ']' when there is one.
std::string NextField(std::string* rest) {
  size_t open = rest->find('[');
  size_t close = rest->find(']');
  if (close == std::string::npos) return "";
  std::string field;
  if (open != std::string::npos && open < close) field = rest->substr(open + 1, close - open - 1);
  rest->erase(0, close + 1);
  return field;
}

uint32_t ParseHex(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) i += 2;
  uint64_t value = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    int digit = c >= '0' && c <= '9' ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (digit < 0) break;
    value = value * 16 + digit;
    if (value > 0xFFFFFFFFull) value = 0xFFFFFFFFull;  // too large: every bit set
  }
  return static_cast<uint32_t>(value);
}

int32_t ParseDir(const std::string& text) {
  long long value = std::strtoll(text.c_str(), nullptr, 10);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// Fills *record from an entry line; false when the line is malformed (too long a name or field).
bool ParseEntry(const std::string& line, size_t bracket, const std::string& folder, PartRecord* record) {
  record->strFolder = folder;
  record->strName = Trim(line.substr(0, bracket));
  std::string rest = line;
  std::string fields[4];
  for (std::string& field : fields) {
    field = NextField(&rest);
    if (field.size() > kMaxField) return false;
  }
  if (record->strName.size() > kMaxField) return false;
  record->strInfo = fields[0];
  record->dSize = std::strtod(fields[1].c_str(), nullptr);
  record->dwHash = ParseHex(fields[2]);
  record->nDir = ParseDir(fields[3]);
  return true;
}

}  // namespace

std::wstring GetPathPrefix(const std::wstring& path, int n) {
  std::string text = WStringToString(path);
  int count = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') continue;
    if (count == n) return StringToWString(text.substr(0, i));
    ++count;
  }
  return StringToWString(text);
}

PartListStatus ParsePartListText(const std::string& bytes, PartRecords* out) {
  PartRecords found;
  std::string folder;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string raw = bytes.substr(start, end - start);
    start = end + 1;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    if (raw.empty()) continue;
    std::string line = LineToAnsi(raw);
    if (line.size() > kMaxLine) continue;  // malformed: no record, the folder stays

    size_t depth = line.find_first_not_of(' ');
    if (depth == std::string::npos) depth = line.size();
    std::string prefix = WStringToString(GetPathPrefix(StringToWString(folder), static_cast<int>(depth)));
    if (depth < line.size() && line[depth] == '\\') {
      std::string text = line.substr(depth);
      for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
      folder = prefix + Trim(text);
      continue;
    }
    size_t bracket = line.find('[');
    if (bracket == std::string::npos || bracket == 0) continue;
    PartRecord record;
    if (ParseEntry(line, bracket, prefix, &record)) found.push_back(record);
  }

  // Fetched names become files of one folder, under the rule the download engine applies to
  // them; the others are never used as names. A fetched name listed again (in any folder, in
  // any case: the same file to Windows) keeps its first record, as the look-ups do.
  PartRecords kept;
  std::vector<const std::string*> fetched;
  int parts = 0;
  for (const PartRecord& record : found) {
    PartClass kind = ClassifyPartName(record.strName);
    if (kind != PartClass::kOther) {
      if (!IsPlainWindowsName(record.strName)) return PartListStatus::kUnsafeName;
      bool again = std::any_of(fetched.begin(), fetched.end(),
                               [&](const std::string* name) { return IsSameWindowsName(*name, record.strName); });
      if (again) continue;
      fetched.push_back(&record.strName);
    }
    if (kind == PartClass::kPart) ++parts;
    kept.push_back(record);
  }
  if (parts > kMaxPartFiles) return PartListStatus::kTooManyParts;
  out->insert(out->end(), kept.begin(), kept.end());
  return PartListStatus::kOk;
}

bool ParsePartList(const std::wstring& tmpDir, PartRecords* out, PartListStatus* status) {
  if (status) *status = PartListStatus::kUnreadable;
  if (tmpDir.empty() || !out) return false;
  std::wstring path = tmpDir + L"\\" + kPartListName;
  // Nobody may change the list while it is read; a missing list is created empty, never through
  // a link.
  HANDLE file = CreateFileConfirmed(path, GENERIC_READ, 0, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL);
  if (file == INVALID_HANDLE_VALUE) return false;
  std::string bytes;
  char buffer[65536];
  DWORD got = 0;
  bool ok = true;
  while ((ok = ReadFile(file, buffer, sizeof buffer, &got, nullptr) != 0) && got > 0) bytes.append(buffer, got);
  CloseHandle(file);
  if (!ok) return false;
  PartListStatus result = ParsePartListText(bytes, out);
  if (status) *status = result;
  return true;
}

const PartRecord* FindPartRecord(const PartRecords& parts, const std::wstring& name) {
  std::string key = WStringToString(name);
  for (const PartRecord& record : parts)
    if (record.strName == key) return &record;
  return nullptr;
}

uint32_t GetExpectedHash(const PartRecords& parts, std::wstring name) {
  const PartRecord* record = FindPartRecord(parts, name);
  return record ? record->dwHash : 0;
}

double GetExpectedSize(const PartRecords& parts, std::wstring name) {
  const PartRecord* record = FindPartRecord(parts, name);
  return record ? record->dSize : 0.0;
}
