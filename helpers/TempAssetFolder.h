// The folder Lumora under the user's temporary folder, and the folders made in it for one run.
#pragma once
#include <string>

// The folder's path, ending in a backslash; the folder is created when missing.
std::wstring GetTempAssetFolder();
// A folder under GetTempAssetFolder() that this call created (it did not exist before, so no
// other program put anything in it), ending in a backslash; empty when none could be made.
std::wstring MakeFreshAssetFolder();
