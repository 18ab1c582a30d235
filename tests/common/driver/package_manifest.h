// The package the test CDN serves (tests/servers/package.py), read from its package.json.
#pragma once
#include <string>
#include <vector>

#include "driver_json.h"

namespace rvdrive {

// A file the installation must leave: its path below the install folder ('\\') and the
// package's copy of it (a Windows path).
struct PackageFile {
  std::wstring rel;
  std::wstring source;
};
struct Manifest {
  std::string version;
  std::string archiveUrl;  // "2301/lumora.7z"
  long long archiveSize = 0;
  std::vector<Json::Value> parts;  // {name, url, size, hash, dir}
  std::vector<PackageFile> installed;
};
// The manifest of the package named by RV_CDN_PACKAGE (empty without one).
const Manifest& Package();
// The served copy of a file of the main source, by its URL below the base.
std::wstring ServedPath(const std::string& url);

}  // namespace rvdrive
