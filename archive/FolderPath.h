// Creating a folder together with its missing parents.
#pragma once

#include <string>

// Creates the folder and every missing folder above it; true when the whole path is a folder.
// On failure GetLastError() is the error of the creation that failed.
bool CreateFolderPath(const std::wstring& path);
