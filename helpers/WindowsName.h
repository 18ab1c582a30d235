// Names Windows stores as they are written: the one rule for every name that becomes a file in a
// folder of the program's choosing (the part list, the download engine, the archive's entries).
#pragma once
#include <string>

// CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0-9 and LPT0-9 (also with the superscript digits 1, 2
// and 3, which Windows reads as digits) in any case: the names Windows reserves for devices,
// whatever extension they are given; blanks before the extension do not count.
bool IsWindowsDeviceName(const std::wstring& name);
// A name Windows stores as one entry of a folder under exactly that name: not empty, "." or
// "..", no control character or any of <>:"/\|?* (no other folder, drive or stream), no trailing
// dot or space (Windows would drop it and name another file), no device. Dots inside a name
// ("data..pak") climb nowhere and are accepted.
bool IsPlainWindowsName(const std::wstring& name);
// The same for a name in the ANSI code page, judged as the file system sees it (a double-byte
// character whose second byte is 0x5C is no backslash).
bool IsPlainWindowsName(const std::string& name);
// True when two names (ANSI code page) name the same entry of a folder: Windows compares names
// without regard to case.
bool IsSameWindowsName(const std::string& a, const std::string& b);
