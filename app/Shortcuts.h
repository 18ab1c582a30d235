// Desktop shortcuts of the installed game: links to its programs and web shortcuts (.url).
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <string>

// The configured names and addresses; an empty name leaves its shortcut out.
struct ShortcutSettings {
  std::wstring installDir;
  std::wstring playLnkName;        // link to "play.exe"
  bool isNormal = false;           // only then the three below are made
  std::wstring autoUpdateLnkName;  // link to "autoUpdate.exe"
  std::wstring xLnkName, xLnkUrl;  // web shortcut with the icon "x.ico"
  std::wstring sLnkName, sLnkUrl;  // web shortcut with the icon "s.ico"
};

// Which shortcuts were made.
struct ShortcutsMade {
  bool play = false, autoUpdate = false, x = false, s = false;
};

// Makes the configured shortcuts on the desktop (COM initialised and released here); a failed
// one does not stop the others. Without a desktop folder, or one that cannot be held (a link on
// its path), nothing is made. Returns TRUE.
BOOL CreateShortcuts(const ShortcutSettings& settings, ShortcutsMade* made = nullptr);

// Saves a shell link "linkFolder\linkName" to target (COM must be initialised on the thread),
// written through a confirmed handle. FALSE without a folder, when the link's path would be 260
// characters or more, or when saving fails (a link planted as the file or on the way).
BOOL CreateLinkFile(const wchar_t* target, const wchar_t* linkFolder, const wchar_t* linkName, WORD hotkey,
                    const wchar_t* description, int showCmd);

// Writes the web shortcut file (section "InternetShortcut": URL, IconFile, IconIndex) through a
// confirmed handle; FALSE when the file cannot be created or written (a link planted as the file
// or on the way).
BOOL WriteUrlShortcut(const wchar_t* urlFile, const wchar_t* url, const wchar_t* iconFile, int iconIndex);

// The user's desktop folder; empty when it cannot be determined.
std::wstring GetDesktopFolder();
