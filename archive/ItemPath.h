// Turns the path an archive stores for an item into a safe path below the output folder.
#pragma once

#include <string>

// The name an item without a stored path is written under.
extern const wchar_t kEmptyItemName[];

// Makes the relative Windows path (backslashes) under which an item is written. A null or
// empty stored path gives kEmptyItemName; "." and empty components are dropped, so "./" gives
// "" (the output folder itself). Returns false when the path could reach outside the output
// folder or would be changed by Windows: absolute, with a drive or stream (':'), climbing
// (".."), with characters Windows refuses, ending in a dot or space, or naming a device.
bool MakeSafeItemPath(const wchar_t* stored, std::wstring* relative);
