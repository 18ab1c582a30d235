// Shell links through IShellLinkW and web shortcuts as INI files, on the user's desktop. UI
// thread (the finish).
#include "app/Shortcuts.h"

#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cstdio>

#include "app/PathText.h"
#include "helpers/StringConv.h"

namespace {

// What the shell accepts as a link's path.
const size_t kMaxLinkPath = 260;

void Print(const wchar_t* line) { std::fputs(WStringToString(line).c_str(), stdout); }

}  // namespace

std::wstring GetDesktopFolder() {
  LPITEMIDLIST items = nullptr;
  if (FAILED(SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, &items)) || !items) return L"";
  wchar_t folder[MAX_PATH] = L"";
  if (!SHGetPathFromIDListW(items, folder)) folder[0] = L'\0';
  CoTaskMemFree(items);
  return folder;
}

BOOL CreateLinkFile(const wchar_t* target, const wchar_t* linkFolder, const wchar_t* linkName, WORD hotkey,
                    const wchar_t* description, int showCmd) {
  if (!linkFolder || !*linkFolder || !target || !linkName) return FALSE;
  // A longer path would have to be cut, and would then name another file.
  std::wstring path = std::wstring(linkFolder) + L"\\" + linkName;
  if (path.size() >= kMaxLinkPath) return FALSE;

  IShellLinkW* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link))))
    return FALSE;
  IPersistFile* file = nullptr;
  if (FAILED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
    link->Release();
    return FALSE;
  }
  link->SetPath(target);
  if (hotkey) link->SetHotkey(hotkey);
  if (description) link->SetDescription(description);
  link->SetShowCmd(showCmd);
  BOOL saved = SUCCEEDED(file->Save(path.c_str(), TRUE));
  file->Release();
  link->Release();
  return saved;
}

BOOL WriteUrlShortcut(const wchar_t* urlFile, const wchar_t* url, const wchar_t* iconFile, int iconIndex) {
  HANDLE h = CreateFileW(urlFile, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return FALSE;
  CloseHandle(h);
  wchar_t index[16];
  std::swprintf(index, 16, L"%d", iconIndex);
  WritePrivateProfileStringW(L"InternetShortcut", L"URL", url, urlFile);
  WritePrivateProfileStringW(L"InternetShortcut", L"IconFile", iconFile, urlFile);
  WritePrivateProfileStringW(L"InternetShortcut", L"IconIndex", index, urlFile);
  return TRUE;
}

namespace {

bool MakeLink(const ShortcutSettings& s, const std::wstring& desktop, const std::wstring& name,
              const wchar_t* program) {
  std::wstring target = s.installDir + L"\\" + program;
  return CreateLinkFile(target.c_str(), desktop.c_str(), (name + L".lnk").c_str(), 0, name.c_str(), SW_SHOWNORMAL) != 0;
}

bool MakeUrl(const ShortcutSettings& s, const std::wstring& desktop, const std::wstring& name,
             const std::wstring& url, const wchar_t* icon) {
  if (name.empty() || url.empty()) return false;
  std::wstring urlFile = CollapseBackslashes(desktop + L"\\" + name + L".url");
  std::wstring iconFile = CollapseBackslashes(s.installDir + L"\\" + icon);
  return WriteUrlShortcut(urlFile.c_str(), url.c_str(), iconFile.c_str(), 0) != 0;
}

}  // namespace

BOOL CreateShortcuts(const ShortcutSettings& s, ShortcutsMade* made) {
  ShortcutsMade result;
  HRESULT com = CoInitialize(nullptr);
  std::wstring desktop = GetDesktopFolder();
  // Without the desktop the links would land in the root of the current drive.
  if (!desktop.empty()) {
    if (!s.playLnkName.empty() && (result.play = MakeLink(s, desktop, s.playLnkName, L"play.exe")))
      Print(L"创建 play lnk成功\n");
    if (s.isNormal) {
      if (!s.autoUpdateLnkName.empty() &&
          (result.autoUpdate = MakeLink(s, desktop, s.autoUpdateLnkName, L"autoUpdate.exe")))
        Print(L"创建 autoupdate lnk成功\n");
      if ((result.x = MakeUrl(s, desktop, s.xLnkName, s.xLnkUrl, L"x.ico"))) Print(L"创建 x.ico lnk成功\n");
      if ((result.s = MakeUrl(s, desktop, s.sLnkName, s.sLnkUrl, L"s.ico"))) Print(L"创建 s.ico lnk成功\n");
    }
  }
  if (SUCCEEDED(com)) CoUninitialize();
  if (made) *made = result;
  return TRUE;
}
