// Names Windows stores as they are written: the checks for devices and for characters and
// endings that Windows refuses or changes, shared by every component that names a file.
#pragma once
#include <string>

// CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM1-9 and LPT1-9 in any case: Windows opens the device
// whatever folder or extension they are given, and blanks before the extension do not count.
bool IsWindowsDeviceName(const std::wstring& name);
// A name Windows stores as one entry of a folder under exactly that name: not empty, "." or
// "..", no control character or any of <>:"/\|?* (no other folder, drive or stream), no trailing
// dot or space (Windows would drop it and name another file), no device.
bool IsPlainWindowsName(const std::wstring& name);
// The same for a name in the ANSI code page, judged as the file system sees it (a double-byte
// character whose second byte is 0x5C is no backslash).
bool IsPlainWindowsName(const std::string& name);
