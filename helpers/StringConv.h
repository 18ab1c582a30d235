// Conversions between narrow text (the machine's ANSI code page, or UTF-8) and wide UTF-16 text,
// and whether wide text survives a code page.
#pragma once
#include <string>

// Narrow ANSI-code-page text to wide text; every byte is converted, embedded NULs included.
std::wstring StringToWString(std::string text);
// Wide text to the ANSI code page; characters it cannot hold become the default character.
std::string WStringToString(std::wstring text);
// Wide text, up to its first NUL, to UTF-8.
std::string WStringToUtf8(std::wstring text);
// True when the text comes back unchanged from the code page (CP_ACP: the ANSI one): no character
// becomes the default character or a best-fit look-alike (fullwidth '\' U+FF3C becomes '\' in
// code page 1252). A path that passes names the same file in its narrow and its wide form.
bool SurvivesCodePage(const std::wstring& text, unsigned codePage);
