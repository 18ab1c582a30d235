// Conversions between narrow text (the machine's ANSI code page, or UTF-8) and wide UTF-16 text.
#pragma once
#include <string>

// Narrow ANSI-code-page text to wide text; every byte is converted, embedded NULs included.
std::wstring StringToWString(std::string text);
// Wide text to the ANSI code page; characters it cannot hold become the default character.
std::string WStringToString(std::wstring text);
// Wide text, up to its first NUL, to UTF-8.
std::string WStringToUtf8(std::wstring text);
