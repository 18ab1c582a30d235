// INI files the installer writes (the status file, web shortcuts) changed through a confirmed
// handle instead of the profile functions, which resolve the path again on every call: the text
// is read whole, the keys set in place as the profile functions set them, and written back. Any
// thread: changes and reads of every such file go one at a time.
#pragma once
#include <string>
#include <utility>
#include <vector>

using ProfileValues = std::vector<std::pair<std::wstring, std::wstring>>;

// Sets each key of `values`, in order, in `section` of the INI text `text` (the ANSI code page):
// an existing key (the first of that name in the first section of that name, names compared
// without regard to case) keeps its line and spelling and gets the new value; a missing key is
// added after the section's last line that is not empty; a missing section is added at the end.
// Every other byte stays as it was.
void SetProfileValues(std::string* text, const std::wstring& section, const ProfileValues& values);

// SetProfileValues on the file `path`, opened through CreateFileConfirmed (OPEN_ALWAYS: made when
// missing and its folder exists). False with the error when it cannot be opened (a link on the
// way: kErrorLinkOnPath), read or written.
bool WriteProfileValues(const std::wstring& path, const std::wstring& section, const ProfileValues& values);

// The whole file, read through a confirmed handle; false with the error when it cannot be opened.
bool ReadConfirmedText(const std::wstring& path, std::string* text);
