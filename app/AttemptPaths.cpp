// The download engine's code page and path limit applied to an install folder and the files
// listed for it.
// Any thread (Install on the UI thread, the part list's check on the download worker).
#include "app/AttemptPaths.h"

#include <winsock2.h>
#include <windows.h>

#include "app/PartList.h"
#include "app/PartNames.h"
#include "app/PathText.h"
#include "down/DownApi.h"
#include "helpers/StringConv.h"

namespace {

// Backslashes and slashes of a narrow or a wide text.
template <typename Text>
size_t CountSeparators(const Text& text) {
  size_t n = 0;
  for (auto c : text) n += c == '\\' || c == '/';
  return n;
}

}  // namespace

bool EnginePathFits(const std::wstring& folder, const std::wstring& name) {
  std::wstring path = folder;
  if (path.empty() || (path.back() != L'\\' && path.back() != L'/')) path += L'\\';
  return WStringToString(path + name + kEngineTempSuffix).size() <= kDownMaxPath;
}

bool PartFilesFit(const PartRecords& listed, const std::wstring& installDir) {
  for (const PartRecord& record : listed) {
    if (ClassifyPartName(record.strName) == PartClass::kPart &&
        !EnginePathFits(installDir, StringToWString(record.strName)))
      return false;
  }
  return true;
}

bool InstallFolderNameable(const std::wstring& installDir) {
  if (!SurvivesCodePage(installDir, CP_ACP)) return false;
  // The engine finds the folder's levels byte by byte: a character whose second byte is 0x5C
  // (U+4E57 is 81 5C in code page 936) would be cut there as if it held a backslash.
  return CountSeparators(WStringToString(installDir)) == CountSeparators(installDir);
}

bool InstallFolderFits(const std::wstring& installDir, const PartRecords& listed) {
  if (!InstallFolderNameable(installDir)) return false;
  std::wstring tmp = TmpDownloadDir(installDir);
  return EnginePathFits(tmp, kPartListName) && EnginePathFits(tmp, StringToWString(kArchiveName)) &&
         PartFilesFit(listed, CollapseBackslashes(installDir + L"\\"));
}
