// The target folder of a download: every level of it is made to exist.
#pragma once

// Makes sure every folder along the path (ANSI code page, "/" or "\\", trailing separator
// optional) exists, creating the missing ones from the root down with the protected rights of
// MakeProtectedPath, which holds every level from then on: the engine's files are made in a folder
// no one can rename or replace meanwhile. False when one cannot be created, is a link or is not the
// level meant (the levels already made stay), or when the path is 260 characters or longer.
bool JudgeDir(const char* path);
