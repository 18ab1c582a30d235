// Appending one line to a text file (the uninstall list), safely from several threads at once.
#include "helpers/FileHelpers.h"

#include <winsock2.h>
#include <windows.h>

#include <mutex>

#include "helpers/ConfirmedFile.h"
#include "helpers/StringConv.h"

namespace {

// Threads of this process append one after another; the append-only handle below also puts
// every write at the current end of the file for writers in other processes.
std::mutex g_appendLock;

void ReplaceAll(std::wstring& text, const std::wstring& what, const std::wstring& with) {
  if (what.empty()) return;
  for (size_t at = text.find(what); at != std::wstring::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}

// Text-mode line ends: every LF is written as CR LF.
std::string WithCrLf(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 2);
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace

void AppendLineToFile(const wchar_t* line, const wchar_t* folder, const wchar_t* fileName) {
  if (!line || !folder || !fileName) return;
  std::wstring path = std::wstring(folder) + L"\\" + fileName;
  ReplaceAll(path, L"\\\\", L"\\");  // a folder given with a trailing backslash

  std::wstring text = std::wstring(line) + L"\n";
  ReplaceAll(text, folder, L"");  // a full path below the folder becomes "\relative\path"
  std::string bytes = WithCrLf(WStringToString(text));

  std::lock_guard<std::mutex> hold(g_appendLock);
  // Never through a link: the list is made or appended to only where it was meant.
  HANDLE h = CreateFileConfirmed(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL);
  if (h == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(h);
}
