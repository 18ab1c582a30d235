// Collapsing doubled backslashes, quoting paths with blanks, the engine's temporary name, the
// temporary folder and the status file. Any thread.
#include "app/PathText.h"

#include "down/DownApi.h"
#include "helpers/StringConv.h"

const std::wstring kEngineTempSuffix = StringToWString(kDownTempSuffix);

std::wstring CollapseBackslashes(std::wstring path) {
  for (size_t at = path.find(L"\\\\"); at != std::wstring::npos; at = path.find(L"\\\\", at + 1))
    path.erase(at, 1);
  return path;
}

std::wstring QuoteIfBlank(const std::wstring& path) {
  if (path.find_first_of(L" \t") == std::wstring::npos) return path;
  return L"\"" + path + L"\"";
}

std::wstring TmpDownloadDir(const std::wstring& installDir) {
  return CollapseBackslashes(installDir + L"\\tmp_download");
}

std::wstring StatusFilePath(const std::wstring& installDir) {
  return TmpDownloadDir(installDir) + L"\\downinfo.ini";
}
