// The extraction's console lines on the standard output (unseen in the GUI program).
#pragma once

#include <string>

// "Extracting  " and the like, then the item path in the OEM code page; no line end.
void PrintItemLine(const char* word, const std::wstring& path);
// The line end that follows an item's result.
void PrintLineEnd();
// An error text followed by a path and a line end.
void PrintErrorLine(const char* text, const std::wstring& path);
