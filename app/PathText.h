// Path texts built by formatting a folder and a name: doubled backslashes collapsed, quoting.
#pragma once

#include <string>

// Every "\\" becomes "\" (one pass from the left), as where a folder that ends in a backslash
// was joined to a name with another one.
std::wstring CollapseBackslashes(std::wstring path);
// The path in double quotes when it holds a blank, so that the system reads it as one path.
std::wstring QuoteIfBlank(const std::wstring& path);
