// The folder Lumora under the user's temporary folder (the folders made in it for one run are
// RunFolder's).
#pragma once
#include <string>

// The folder's path, ending in a backslash; the folder is created when missing.
std::wstring GetTempAssetFolder();
