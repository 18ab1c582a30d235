// The target folder of a download: every level of it is made to exist.
#pragma once

// Makes sure every folder along the path (ANSI code page, "/" or "\\", trailing separator
// optional) exists, creating the missing ones from the root down. False when one cannot be
// created (the levels already made stay) or when the path is 260 characters or longer.
bool JudgeDir(const char* path);
