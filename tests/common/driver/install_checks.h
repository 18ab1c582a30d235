// What a whole installation leaves on the machine, checked against the test CDN's package: the
// installed tree, the uninstall list, the desktop shortcuts, the registry; and that shared state
// cleared before a scenario.
#pragma once
#include <string>

namespace rvdrive {

// What an earlier scenario left in the prefix that this one checks afresh: the desktop
// shortcuts, the uninstall entry, the install-path marker (its parent key made so that the
// product can write it).
void ClearSharedState();
// The installed tree equals the package's files byte for byte, no temporary folder remains,
// and nothing else was left but the uninstall list.
void ExpectInstalledTree(const std::wstring& folder);
// Every installed file is a line of the uninstall list.
void ExpectUninstallList(const std::wstring& folder);
// The configured desktop shortcuts point into the folder.
void ExpectShortcuts(const std::wstring& folder);
// The uninstall entry and the install-path marker name the folder.
void ExpectRegistry(const std::wstring& folder);

}  // namespace rvdrive
