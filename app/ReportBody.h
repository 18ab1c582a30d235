// The report documents and their sending, no window needed: event types, the service, the signed
// token, the body.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "framework/String.h"

// Event types: one number per kind of event (its name, its status section, its values).
enum EventType {
  kEventDownloaded = 1, kEventInstall = 2, kEventQuit = 3, kEventPlay = 4, kEventLaunch = 5,
  kEventPause = 6, kEventContinue = 7, kEventReady2Play = 8, kEventMd5Check = 9,
  kEventDecompress = 10, kEventCheckT1 = 11, kEventCheckT2 = 12, kEventCheckT3 = 13,
  kEventCheckT4 = 14, kEventCheckT5 = 15, kEventUninstall = 16, kEventError = 17,
};

// Where reports go and how they are signed: the service's host (with an optional ":port") and
// the application key and signing secret its operator assigned. Read from the configuration.
struct EventService {
  std::string host;
  std::string appKey;
  std::string secret;
};

// Entries of a report's "EventValue": narrow key to wide value, in key order.
using EventEntries = std::map<std::string, std::wstring>;

// "DL_Downloaded" ... "DL_Error" for types 1 to 17, "" for any other number.
std::string GetEventName(int type);
// "%.2d:%.2d:%.2d" of now - start (32-bit tick arithmetic); hours wrap at 24.
CString FormatElapsed(DWORD now, DWORD start);
// Empty strings get their defaults: "0%", "0%", "00:00:00", "0", "0". Always true.
bool StatusDefaults(CString& extracted, CString& downloaded, CString& time, CString& speed,
                    CString& version);
// The token document {"AppKey","Sign","TimeStamp"} with its closing line feed, for the time
// stamp given (seconds since 1970, low 32 bits).
std::string BuildReportToken(const EventService& service, uint32_t timeStamp);
// The same, stamped now.
std::string BuildReportToken(const EventService& service);
// The header line that carries the token (the token's line feed ends it).
std::string BuildReportHeader(const std::string& token);
// The body document {"DeviceID","EventID","EventValue"}; kind "Vector" takes the vector of
// maps, any other kind the first map. "" without entries (null container).
std::string BuildReportBody(int type, const CString& kind, const EventEntries* entries,
                            const std::vector<EventEntries>* vector = nullptr);
// "http://" + host + "/event".
std::string ReportUrl(const EventService& service);
// A report larger than this (header and body) is refused whole rather than cut: the socket
// client sends at most 4095 bytes with its own request lines.
const size_t kMaxReportBytes = 3584;
// Sends one report (POST) unless it is too large or no service is configured; true when sent.
bool SendReport(const EventService& service, const std::string& header, const std::string& body);
