// The test event service's records read back (see event_service.h).
#include "event_service.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "driver_text.h"
#include "remote_windows.h"
#include "test_paths.h"

namespace rvdrive {

namespace {

// A file the service names in the environment, as a Windows path; "" when it names none.
std::wstring ServiceFile(const char* variable) {
  std::string path = Env(variable);
  return path.empty() ? std::wstring() : rvtest::WinPath(path);
}

// Parse errors are collected but not passed on to the caller.
Json::Value Parse(const std::string& text) {
  Json::Value v;
  std::string errors;
  std::istringstream s(text);
  Json::CharReaderBuilder builder;
  Json::parseFromStream(builder, s, &v, &errors);
  return v;
}

}  // namespace

// Each line of the record file holds one JSON record. A line that fails to parse, such as one
// still being written, is skipped. A missing file gives an empty list.
std::vector<Json::Value> Events() {
  std::vector<Json::Value> events;
  std::ifstream in(ServiceFile("RV_EVENT_LOG").c_str());
  std::string line;
  Json::CharReaderBuilder builder;
  while (std::getline(in, line)) {
    Json::Value v;
    std::string errors;
    std::istringstream s(line);
    if (Json::parseFromStream(builder, s, &v, &errors)) events.push_back(v);
  }
  return events;
}

// Opening with trunc empties the file, and the temporary closes it at the end of the statement.
void ClearEvents() { std::ofstream(ServiceFile("RV_EVENT_LOG").c_str(), std::ios::trunc); }

bool WaitEvents(size_t count, DWORD ms) {
  return WaitFor([&] { return Events().size() >= count; }, ms);
}

// The quiet clock restarts whenever the count changes. With quietMs 500, a record at t=0 and
// another at t=300 end the wait at t=800. The unsigned subtraction stays right across a tick-count
// wrap.
bool WaitEventsQuiet(DWORD quietMs, DWORD ms) {
  size_t seen = Events().size();
  DWORD since = GetTickCount();
  return WaitFor([&] {
    size_t now = Events().size();
    if (now != seen) {
      seen = now;
      since = GetTickCount();
    }
    return GetTickCount() - since >= quietMs;
  }, ms);
}

void SetEventMode(const std::string& mode) {
  std::ofstream out(ServiceFile("RV_EVENT_MODE").c_str(), std::ios::binary | std::ios::trunc);
  out << mode << "\n";
}

Json::Value BodyOf(const Json::Value& event) { return Parse(event["body"].asString()); }

std::vector<std::string> EventIds() {
  std::vector<std::string> ids;
  for (const auto& e : Events()) ids.push_back(BodyOf(e)["EventID"].asString());
  return ids;
}

int Count(const std::vector<std::string>& ids, const std::string& id) {
  return static_cast<int>(std::count(ids.begin(), ids.end(), id));
}

// A negative from is treated as 0.
int IndexOf(const std::vector<std::string>& ids, const std::string& id, int from) {
  for (size_t i = from < 0 ? 0 : from; i < ids.size(); ++i)
    if (ids[i] == id) return static_cast<int>(i);
  return -1;
}

std::vector<std::string> ErrorTypes() {
  std::vector<std::string> types;
  for (const auto& e : Events()) {
    Json::Value body = BodyOf(e);
    if (body["EventID"].asString() == "DL_Error") types.push_back(body["EventValue"]["errortype"].asString());
  }
  // Reports started close together may arrive in either order.
  std::sort(types.begin(), types.end());
  return types;
}

// The first wait's result is ignored. The extra second gives any unexpected reports time to arrive
// before the final read.
std::vector<std::string> WaitErrorTypes(size_t count, DWORD ms) {
  WaitFor([&] { return ErrorTypes().size() >= count; }, ms);
  Sleep(1000);
  return ErrorTypes();
}

// Every record is checked, so an empty record file passes.
void ExpectSignedReports() {
  for (const auto& e : Events()) {
    EXPECT_EQ("POST", e["method"].asString());
    EXPECT_EQ("/event", e["path"].asString());
    EXPECT_TRUE(e["sign_ok"].asBool()) << e["head"].asString();
  }
}

}  // namespace rvdrive
