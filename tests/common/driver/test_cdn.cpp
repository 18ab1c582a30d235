// The test CDN's control and access log (see test_cdn.h).
#include "test_cdn.h"

#include <winsock2.h>
#include <windows.h>

#include <cctype>
#include <regex>
#include <sstream>

#include "driver_text.h"
#include "gui_driver.h"
#include "test_paths.h"
#include "test_product.h"

namespace rvdrive {

int Cdn(const std::string& args) {
  // RV_CDN_PY is a string literal joined at compile time with "' ctl '". args is pasted unquoted,
  // so its words become separate arguments.
  return uitest::RunNative("python3 '" RV_CDN_PY "' ctl '" + Env("RV_CDN_STATE") + "' " + args,
                           60000);
}

size_t LogMark() {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(rvtest::WinPath(Env("RV_CDN_ACCESS_LOG")).c_str(), GetFileExInfoStandard, &data))
    return 0;
  // Only the low 32 bits of the size are kept. The mark is a byte offset into the log, for
  // Fetches.
  return data.nFileSizeLow;
}

std::vector<Fetch> Fetches(size_t since) {
  Sleep(300);  // nginx writes its line after the answer went out
  std::string text = rvtest::ReadFileBytes(rvtest::WinPath(Env("RV_CDN_ACCESS_LOG")));
  std::vector<Fetch> out;
  // A mark beyond the current end gives no fetches instead of letting substr throw.
  if (since > text.size()) return out;
  std::istringstream lines(text.substr(since));
  std::regex line(R"RE(^(\S+) (\d+) (\d+) "([^"]*)" "(\S+) (\S+)[^"]*" (\d+)\r?$)RE");
  std::string l;
  while (std::getline(lines, l)) {
    std::smatch m;
    if (!std::regex_match(l, m, line)) continue;
    Fetch f;
    f.endpoint = m[1];
    f.status = std::stoi(m[2]);
    f.bytes = std::stoll(m[3]);
    // nginx writes "-" for an absent Range header, and that becomes "".
    f.range = m[4] == "-" ? "" : std::string(m[4]);
    f.method = m[5];
    f.path = m[6];
    out.push_back(f);
  }
  return out;
}

std::vector<Fetch> FetchesOf(size_t since, const std::string& name) {
  std::vector<Fetch> out;
  for (const Fetch& f : Fetches(since))
    if (f.method == "GET" && f.path.size() >= name.size() &&
        f.path.compare(f.path.size() - name.size(), name.size(), name) == 0)
      out.push_back(f);
  return out;
}

std::string ScenarioConfig() {
  std::string ini = ConfigForThisRun();
  for (const char* key : {"domainurl", "domainurlhttp", "sourceip", "sourceiphttp"}) {
    std::string env = "RV_CDN_" + std::string(key);
    // Key "domainurlhttp" reads RV_CDN_DOMAINURLHTTP.
    for (auto& c : env) c = static_cast<char>(toupper(c));
    ini = SetKey(ini, key, Env(env.c_str()).c_str());
  }
  return ini;
}

}  // namespace rvdrive
