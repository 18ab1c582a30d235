// Where the installer's DLLs come from: System32, never the folder it was started from (a folder
// of the user's, where a DLL put beside it would run with the installer's rights).
#pragma once

// Called first thing at start-up: DLLs loaded later by name (by us or by the system's own DLLs)
// are looked for in System32 only, where the system supports it. The system DLLs we import that
// are not among Windows' known DLLs are delay-loaded (cmake/SystemImports.cmake); this file's
// hook loads each of them from System32 by its full path.
void RestrictDllSearchToSystem32();
