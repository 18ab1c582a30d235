// The test CDN's package read from its manifest (see package_manifest.h).
#include "package_manifest.h"

#include <fstream>
#include <map>

#include "driver_text.h"
#include "test_paths.h"

namespace rvdrive {

const Manifest& Package() {
  // A function-local static is parsed once, on the first call. A missing file or a parse failure
  // caches an empty Manifest for the whole run.
  static Manifest m = [] {
    Manifest out;
    std::string pkg = Env("RV_CDN_PACKAGE");
    std::ifstream in(rvtest::WinPath(pkg + "/package.json").c_str(), std::ios::binary);
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::string errors;
    if (!Json::parseFromStream(builder, in, &root, &errors)) return out;
    out.version = root["version"].asString();
    out.archiveUrl = root["archive"]["url"].asString();
    out.archiveSize = root["archive"]["size"].asInt64();
    std::map<std::string, std::string> partUrl;
    // Parts are indexed by name so that an installed file that is also a served part is compared
    // against the CDN's copy.
    for (const auto& p : root["parts"]) {
      out.parts.push_back(p);
      partUrl[p["name"].asString()] = p["url"].asString();
    }
    for (const auto& rel : root["installed"]) {
      std::string path = rel.asString();
      auto part = partUrl.find(path);
      // If installed "bin/x.dll" is a part with url "2301/x.dll", its source is
      // ServedPath("2301/x.dll"); otherwise it is <pkg>/tree/bin/x.dll. Its rel becomes
      // "bin\x.dll".
      std::wstring source = part != partUrl.end() ? ServedPath(part->second)
                                                  : rvtest::WinPath(pkg + "/tree/" + path);
      out.installed.push_back({Backslashes(FromUtf8(path)), source});
    }
    return out;
  }();
  return m;
}

std::wstring ServedPath(const std::string& url) {
  return Backslashes(rvtest::WinPath(Env("RV_CDN_PACKAGE") + "/cdn/main/lumora/lumoragfg/") + FromUtf8(url));
}

}  // namespace rvdrive
