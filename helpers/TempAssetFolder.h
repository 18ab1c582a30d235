// The folder Lumora under the user's temporary folder, where the web assets are written.
#pragma once
#include <string>

// The folder's path, ending in a backslash; the folder is created when missing.
std::wstring GetTempAssetFolder();
