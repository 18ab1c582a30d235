// The list of running downloads that the stop calls search, and the arguments every call copies.
#pragma once
#include "down/DownBase.h"

// Appends the object to g_DownList under its lock. Set the object's id first.
void ListDownload(CDownBase* download);
// Removes the object from g_DownList under its lock; returns its stop flag as it was then.
int UnlistDownload(CDownBase* download);

// Copies the target folder into the call's 260-byte buffer; false when it does not fit with the
// backslash the object appends.
bool CopyDownFolder(const char* szPath, char (&folder)[260]);
