// INI keys set in text and in files through confirmed handles, in place as the profile functions do.
#include "helpers/ProfileFile.h"

#include <winsock2.h>
#include <windows.h>

#include <mutex>

#include "helpers/ConfirmedFile.h"
#include "helpers/StringConv.h"

namespace {

// Made on first use and never destroyed, so a write running while statics are torn down at exit
// still finds the mutex.
std::mutex& Lock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// Section and key names match without regard to case in the invariant locale, so "[Main]" matches
// "main" and "MAIN".
bool SameName(const std::string& a, const std::string& b) {
  return CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, a.data(), static_cast<int>(a.size()),
                        b.data(), static_cast<int>(b.size())) == CSTR_EQUAL;
}

struct Line {
  size_t begin, end;  // the text without its line end
  size_t next;        // where the next line begins
};

// Each record holds offsets into `text`, so a change made after splitting shifts every later
// record. Ends may be LF or CRLF, and for "a\r\nb" the records are {0,1,3} and {3,4,4}.
std::vector<Line> Lines(const std::string& text) {
  std::vector<Line> lines;
  for (size_t at = 0; at < text.size();) {
    size_t nl = text.find('\n', at);
    size_t next = nl == std::string::npos ? text.size() : nl + 1;
    size_t end = nl == std::string::npos ? text.size() : nl;
    if (end > at && text[end - 1] == '\r') --end;
    lines.push_back({at, end, next});
    at = next;
  }
  return lines;
}

// True, with the section's name, when the line is a section header.
bool SectionName(const std::string& line, std::string* name) {
  // Leading blanks are allowed. With no closing bracket the rest of the line is taken as the name,
  // so "[ Main " gives "Main".
  std::string t = Trim(line);
  if (t.empty() || t[0] != '[') return false;
  size_t close = t.find(']');
  *name = Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
  return true;
}

void SetValue(std::string* text, const std::string& section, const std::string& key,
              const std::string& value) {
  std::vector<Line> lines = Lines(*text);
  bool inSection = false;
  size_t insertAt = std::string::npos;  // after the section's last line that is not empty
  for (const Line& l : lines) {
    std::string line = text->substr(l.begin, l.end - l.begin), name;
    if (SectionName(line, &name)) {
      // Only the first section with the matching name is searched. Reaching the next header ends
      // the search, and the key is then added to that first section.
      if (inSection) break;
      inSection = SameName(name, section);
      if (inSection) insertAt = l.next;
      continue;
    }
    if (!inSection) continue;
    // Blank lines are not counted. In "[A]\r\nx=1\r\n\r\n[B]", a new y lands right after
    // "x=1\r\n", before the blank line.
    if (!Trim(line).empty()) insertAt = l.next;
    size_t eq = line.find('=');
    if (eq != std::string::npos && SameName(Trim(line.substr(0, eq)), key)) {
      // Only the bytes after the first '=' and before the line end are replaced. The key's
      // spelling, the spaces before '=' and the CRLF all stay as they were.
      text->replace(l.begin + eq + 1, l.end - l.begin - eq - 1, value);
      return;
    }
  }
  std::string entry = key + "=" + value + "\r\n";
  if (insertAt != std::string::npos) {
    // The last line of the file may lack its line end.
    if (insertAt == text->size() && !text->empty() && text->back() != '\n') entry = "\r\n" + entry;
    text->insert(insertAt, entry);
    return;
  }
  if (!text->empty() && text->back() != '\n') *text += "\r\n";
  *text += "[" + section + "]\r\n" + entry;
}

// The loop stops at the zero-byte read that ends a synchronous file. It leaves the file pointer at
// the end, so a later write must seek back first.
bool ReadAll(HANDLE h, std::string* text) {
  text->clear();
  char buffer[16384];
  DWORD got = 0;
  for (;;) {
    if (!ReadFile(h, buffer, sizeof buffer, &got, nullptr)) return false;
    if (!got) return true;
    text->append(buffer, got);
  }
}

}  // namespace

void SetProfileValues(std::string* text, const std::wstring& section, const ProfileValues& values) {
  std::string narrowSection = WStringToString(section);
  for (const auto& kv : values)
    SetValue(text, narrowSection, WStringToString(kv.first), WStringToString(kv.second));
}

bool WriteProfileValues(const std::wstring& path, const std::wstring& section, const ProfileValues& values) {
  std::lock_guard<std::mutex> hold(Lock());
  HANDLE h = CreateFileConfirmed(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL);
  if (h == INVALID_HANDLE_VALUE) return false;
  std::string text, before;
  bool ok = ReadAll(h, &text);
  if (ok) {
    before = text;
    SetProfileValues(&text, section, values);
  }
  // An unchanged text is never written, which leaves the file and its times as they were.
  if (ok && text != before) {
    LARGE_INTEGER zero = {};
    DWORD written = 0;
    // SetEndOfFile cuts off what is left of the old text when the new value is shorter, for
    // example "x=1234" becoming "x=1".
    ok = SetFilePointerEx(h, zero, nullptr, FILE_BEGIN) &&
         WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
         written == text.size() && SetEndOfFile(h);
  }
  // The error is taken before CloseHandle, which could overwrite it. A success then reports
  // ERROR_SUCCESS.
  DWORD error = GetLastError();
  CloseHandle(h);
  SetLastError(ok ? ERROR_SUCCESS : error);
  return ok;
}

bool ReadConfirmedText(const std::wstring& path, std::string* text) {
  std::lock_guard<std::mutex> hold(Lock());
  HANDLE h = CreateFileConfirmed(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = ReadAll(h, text);
  DWORD error = GetLastError();
  CloseHandle(h);
  SetLastError(ok ? ERROR_SUCCESS : error);
  return ok;
}
