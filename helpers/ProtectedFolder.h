// Folders that only SYSTEM and the Administrators group can change: what an elevated run writes
// for itself where the user's unelevated programs could otherwise replace it.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <string>
#include <vector>

// The security descriptor (self-relative) that protected folders are made with: owner and group
// the Administrators group, an access list of its own (nothing inherited from the parent) giving
// SYSTEM and Administrators full control and the process's user only reading and listing, for
// the folder and everything made inside. Empty when it cannot be built.
std::vector<BYTE> ProtectedFolderSecurity();
// Creates the folder with ProtectedFolderSecurity(). False when the path exists already or the
// folder cannot be made (a process without administrator rights cannot give it that owner).
bool CreateProtectedFolder(const std::wstring& path);
// False where the system keeps no owners on files, as under Wine: it reports every file as the
// user's, even the Windows folder, and keeps no owner or access list that a program sets.
bool SystemKeepsOwners();
// True when the open file or folder could have been made only by an elevated program: it is
// owned by the Administrators group or SYSTEM. Where the system keeps no owners nothing can
// tell, and every one counts.
bool HasTrustedOwner(HANDLE handle);
