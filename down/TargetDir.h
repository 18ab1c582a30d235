// The target folder of a download: every level of it is made to exist.
#pragma once

// Makes sure every folder along the path (ANSI code page, "/" or "\\", trailing separator
// optional) exists, creating the missing ones from the root down with the protected rights of
// MakeProtectedPath. False when one cannot be created or is a link (the levels already made
// stay), or when the path is 260 characters or longer.
bool JudgeDir(const char* path);
