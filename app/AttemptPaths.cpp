// The download engine's path limit applied to an install folder and the files listed for it.
// Any thread (Install on the UI thread, the part list's check on the download worker).
#include "app/AttemptPaths.h"

#include "app/PartList.h"
#include "app/PartNames.h"
#include "app/PathText.h"
#include "down/DownApi.h"
#include "helpers/StringConv.h"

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

bool InstallFolderFits(const std::wstring& installDir, const PartRecords& listed) {
  std::wstring tmp = TmpDownloadDir(installDir);
  return EnginePathFits(tmp, kPartListName) && EnginePathFits(tmp, StringToWString(kArchiveName)) &&
         PartFilesFit(listed, CollapseBackslashes(installDir + L"\\"));
}
