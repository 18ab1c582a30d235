// The engine's ways of opening its files through confirmed handles (helpers/ConfirmedFile.h):
// open or create without ever creating through a link, and a C stream for the stdio writers.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <cstdio>

// Opens the file (ANSI code page path) when it exists, else creates it new, through a handle
// confirmed to be `path` (CreateFileConfirmed's OPEN_ALWAYS: a link to nothing is refused with
// kErrorLinkOnPath); *created (when given) tells which. INVALID_HANDLE_VALUE with the error.
HANDLE OpenOrCreateConfirmed(const char* path, DWORD access, DWORD share, DWORD flagsAndAttributes,
                             bool* created);

// Opens an existing file for update as fopen(path, "rb+") opens it (binary, others may read and
// write it), through a handle confirmed to be `path` (ANSI code page): a file swapped for a link
// is never written through. Null when it cannot be opened or is refused; fclose closes the handle.
FILE* OpenConfirmedForUpdate(const char* path);
