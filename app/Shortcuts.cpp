// Shell links through IShellLinkW and web shortcuts as INI files, on the user's desktop, each
// written through a confirmed handle while the desktop folder is held. UI thread (the finish).
#include "app/Shortcuts.h"

#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cstdio>

#include "app/PathText.h"
#include "helpers/ConfirmedFile.h"
#include "helpers/FolderHold.h"
#include "helpers/ProfileFile.h"
#include "helpers/StringConv.h"

namespace {

// What the shell accepts as a link's path.
const size_t kMaxLinkPath = 260;

void Print(const wchar_t* line) { std::fputs(WStringToString(line).c_str(), stdout); }

// The link's bytes as IPersistFile would save them, taken from its stream form: the file is then
// written by the installer itself, through a confirmed handle, not by the shell by path.
bool LinkBytes(IShellLinkW* link, std::string* bytes) {
  IPersistStream* persist = nullptr;
  if (FAILED(link->QueryInterface(IID_IPersistStream, reinterpret_cast<void**>(&persist)))) return false;
  IStream* stream = nullptr;
  bool ok = SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, &stream)) && SUCCEEDED(persist->Save(stream, TRUE));
  persist->Release();
  HGLOBAL memory = nullptr;
  STATSTG stat = {};
  ok = ok && SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME)) && SUCCEEDED(GetHGlobalFromStream(stream, &memory));
  if (ok) {
    const char* data = static_cast<const char*>(GlobalLock(memory));
    ok = data != nullptr;
    if (ok) bytes->assign(data, static_cast<size_t>(stat.cbSize.QuadPart));
    GlobalUnlock(memory);
  }
  if (stream) stream->Release();
  return ok;
}

bool WriteConfirmed(const std::wstring& path, const std::string& bytes) {
  HANDLE h = CreateFileConfirmed(path, GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
            written == bytes.size();
  CloseHandle(h);
  return ok;
}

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
  link->SetPath(target);
  if (hotkey) link->SetHotkey(hotkey);
  if (description) link->SetDescription(description);
  link->SetShowCmd(showCmd);
  std::string bytes;
  bool saved = LinkBytes(link, &bytes) && WriteConfirmed(path, bytes);
  link->Release();
  return saved ? TRUE : FALSE;
}

BOOL WriteUrlShortcut(const wchar_t* urlFile, const wchar_t* url, const wchar_t* iconFile, int iconIndex) {
  wchar_t index[16];
  std::swprintf(index, 16, L"%d", iconIndex);
  // Keys set in place as the profile functions set them, through a confirmed handle.
  return WriteProfileValues(urlFile, L"InternetShortcut",
                            {{L"URL", url}, {L"IconFile", iconFile}, {L"IconIndex", index}})
             ? TRUE
             : FALSE;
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
  // Without the desktop the links would land in the root of the current drive. The desktop is the
  // signed-in user's to change: it is held (no level renamed or replaced) while the shortcuts are
  // written, and a desktop path with a link on it gets none.
  ScopedFolderHold desktopHold(desktop.empty() ? std::wstring() : desktop);
  if (!desktop.empty() && desktopHold.ok()) {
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
