// Path texts built by formatting a folder and a name: doubled backslashes collapsed, quoting, the
// engine's temporary name, the download's temporary folder and the status file in it.
#pragma once

#include <string>

// Every "\\" becomes "\" (one pass from the left), as where a folder that ends in a backslash
// was joined to a name with another one.
std::wstring CollapseBackslashes(std::wstring path);
// The path in double quotes when it holds a blank, so that the system reads it as one path.
std::wstring QuoteIfBlank(const std::wstring& path);
// The download engine's temporary copy of a file is its final path followed by this
// (kDownTempSuffix, wide).
extern const std::wstring kEngineTempSuffix;
// The install folder's "tmp_download": the part list, the archive and the status file live there
// until the finish deletes it.
std::wstring TmpDownloadDir(const std::wstring& installDir);
// The status file "downinfo.ini" in the install folder's "tmp_download".
std::wstring StatusFilePath(const std::wstring& installDir);
