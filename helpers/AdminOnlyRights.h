// Whether only administrators can change a file or folder, judged by its security descriptor alone.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <string>

// Where a file or folder stands on the path of a program that is to run as administrator.
enum class ChainRole {
  // A folder above the program's own. No one else may delete, rename, re-grant or take it
  // (DELETE, WRITE_DAC, WRITE_OWNER) nor remove or rename what it holds (FILE_DELETE_CHILD);
  // adding a new entry beside the path is harmless.
  kUpperLevel,
  // The program's own folder, or the program itself: no one else may write to it either
  // (FILE_WRITE_DATA/ADD_FILE, FILE_APPEND_DATA/ADD_SUBDIRECTORY, FILE_WRITE_EA,
  // FILE_WRITE_ATTRIBUTES), or a file of their own could lie beside the program or in its place.
  kOwnLevel,
};

// The rights that make a level changeable in a role.
ACCESS_MASK ChangingRights(ChainRole role);

// True when only Administrators, SYSTEM and TrustedInstaller can change the file or folder that
// `descriptor` (self-relative or absolute) belongs to in `role`:
// - its owner is one of them (the owner may always re-grant itself anything);
// - it has a DACL (a NULL DACL grants everyone everything);
// - no entry that applies to the object itself (inherit-only ones do not) allows anyone else one
//   of ChangingRights(role), generic rights read through the file mapping. An allow entry
//   counts less only what deny entries before it (unconditional, applying to the object) take
//   from the same SID or from Everyone, which every token holds: access is checked in the
//   entries' order, so such a deny reaches every token the allow reaches, and nothing else
//   ever does (a deny of another group leaves out tokens without that group; a deny after the
//   allow comes too late). A conditional allow counts as if its condition held, a conditional
//   deny as if it did not; an entry of a kind files never carry (an object entry) fails.
// Otherwise false, and *why (optional) says the first reason, for a trace.
bool OnlyAdministratorsCanChange(PSECURITY_DESCRIPTOR descriptor, ChainRole role, std::string* why = nullptr);
