// Creating a folder together with its missing parents.
#pragma once

#include <string>

// Creates the folder and every missing folder above it, protected, checking every level and holding
// it from then on (MakeProtectedPath); true when the whole path is a folder. On failure
// GetLastError() is the error of the level that failed: a link on the way (kErrorLinkOnPath,
// helpers/ProtectedFolder.h) or the creation's own error.
bool CreateFolderPath(const std::wstring& path);
// The same for the folder `relative` inside `base` (a folder CreateFolderPath has made or
// checked, ending in a separator): only the levels below it are walked.
bool CreateFolderInside(const std::wstring& base, const std::wstring& relative);
