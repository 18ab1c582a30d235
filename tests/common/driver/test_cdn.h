// The test CDN (tests/servers/cdn.py) from a test: its control, nginx's access log read back,
// and the test product's configuration naming its bases.
#pragma once
#include <string>
#include <vector>

namespace rvdrive {

// `cdn.py ctl STATE args` on the running CDN ("throttle main 1m", "corrupt main URL",
// "restore"...); its exit status.
int Cdn(const std::string& args);

// One line of nginx's access log.
struct Fetch {
  std::string endpoint, range, method, path;
  int status = 0;
  long long bytes = 0;
};
// The log's current end, and the lines written after a mark.
size_t LogMark();
std::vector<Fetch> Fetches(size_t since);
// The GET requests after a mark whose path ends with name (HEAD requests only ask for sizes).
std::vector<Fetch> FetchesOf(size_t since, const std::string& name);

// The test product's configuration naming the CDN's four bases and the event service.
std::string ScenarioConfig();

}  // namespace rvdrive
