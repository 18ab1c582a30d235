// The test event service (tests/servers/event_server.py) from a test: the reports it received,
// read back from its record file, and how it answers the next ones.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <string>
#include <vector>

#include "driver_json.h"

namespace rvdrive {

// The service's records, in arrival order; ClearEvents forgets those so far.
void ClearEvents();
std::vector<Json::Value> Events();
bool WaitEvents(size_t count, DWORD ms = 15000);
// Waits until no record has come for quietMs (at most ms): a product just ended may have sent
// a report whose record is still being written.
bool WaitEventsQuiet(DWORD quietMs, DWORD ms = 15000);
// How the service answers the next requests: "normal", "slow 3000", "never", "refuse".
void SetEventMode(const std::string& mode);
// The body of a record as JSON.
Json::Value BodyOf(const Json::Value& event);

// The EventIDs of the reports so far, in order of arrival.
std::vector<std::string> EventIds();
// How often id occurs among ids.
int Count(const std::vector<std::string>& ids, const std::string& id);
// The position of the first event named id at or after from; -1 when none.
int IndexOf(const std::vector<std::string>& ids, const std::string& id, int from = 0);
// The errortypes of the "DL_Error" reports, sorted (reports started together arrive in any order).
std::vector<std::string> ErrorTypes();
// The error types once at least count "DL_Error" reports came (or after ms), and a moment more
// for any that should not come.
std::vector<std::string> WaitErrorTypes(size_t count, DWORD ms = 20000);
// Every report was a signed POST to /event.
void ExpectSignedReports();

}  // namespace rvdrive
