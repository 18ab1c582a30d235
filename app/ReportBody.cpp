// The report documents: event names, elapsed time, the signed token and the JSON body, and their
// sending. Any thread (the report threads, and the start-up report on the UI thread).
#include "app/ReportBody.h"

#include <ctime>

#include "down/net/HttpFetch.h"
#include "helpers/DeviceId.h"
#include "helpers/Md5.h"
#include "helpers/StringConv.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <json/json.h>

namespace {

// Indexed by event type minus one: type 1 is "DL_Downloaded" and type 17 is "DL_Error";
// GetEventName keeps the index within these seventeen.
const char* const kEventNames[] = {
    "DL_Downloaded", "DL_Install", "DL_Quit", "DL_Play", "DL_LaunchDLer", "DL_Pause",
    "DL_Continue", "DL_Ready2Play", "DL_Md5Check", "DL_Decompress", "DL_CheckT1",
    "DL_CheckT2", "DL_CheckT3", "DL_CheckT4", "DL_CheckT5", "DL_Uninstall", "DL_Error"};

// Wide text in the thread's ANSI code page; "" when it does not convert.
std::string ToThreadAnsi(const std::wstring& text) {
  if (text.empty()) return std::string();
  // The first call only measures the converted length; the second fills a buffer of exactly that
  // size, with no terminating zero because the length is given.
  int n = WideCharToMultiByte(CP_THREAD_ACP, 0, text.c_str(), static_cast<int>(text.size()),
                              nullptr, 0, nullptr, nullptr);
  if (n <= 0) return std::string();
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_THREAD_ACP, 0, text.c_str(), static_cast<int>(text.size()), &out[0], n,
                      nullptr, nullptr);
  return out;
}

// An object of the entries whose values convert to non-empty text; null when none does.
Json::Value EntriesObject(const EventEntries& entries) {
  // Starts as null and becomes an object with the first key assigned, so a set of entries that all
  // convert to "" is written as null.
  Json::Value object(Json::nullValue);
  for (const auto& entry : entries) {
    std::string value = ToThreadAnsi(entry.second);
    if (!value.empty()) object[entry.first] = value;
  }
  return object;
}

std::string Write(const Json::Value& value) {
  // FastWriter writes the whole document on one line, followed by a newline.
  Json::FastWriter writer;
  return writer.write(value);
}

}  // namespace

std::string GetEventName(int type) {
  // Types outside 1 to 17 give "", which BuildReportBody then writes as the EventID.
  if (type < 1 || type > 17) return std::string();
  return kEventNames[type - 1];
}

CString FormatElapsed(DWORD now, DWORD start) {
  // Unsigned subtraction stays right across a GetTickCount wrap; hours wrap at 24, so 3,723,000 ms
  // gives 01:02:03 and 25 hours gives 01:00:00.
  DWORD d = now - start;
  char text[64];
  snprintf(text, sizeof text, "%.2d:%.2d:%.2d", static_cast<int>((d % 86400000u) / 3600000u),
           static_cast<int>((d % 3600000u) / 60000u), static_cast<int>((d % 60000u) / 1000u));
  return CString(StringToWString(text));
}

bool StatusDefaults(CString& extracted, CString& downloaded, CString& time, CString& speed,
                    CString& version) {
  // Fills only the empty values; it always returns true.
  if (extracted.IsEmpty()) extracted = L"0%";
  if (downloaded.IsEmpty()) downloaded = L"0%";
  if (time.IsEmpty()) time = L"00:00:00";
  if (speed.IsEmpty()) speed = L"0";
  if (version.IsEmpty()) version = L"0";
  return true;
}

std::string BuildReportToken(const EventService& service, uint32_t timeStamp) {
  std::string stamp = std::to_string(timeStamp);
  // The signature is the MD5 of app key, time stamp and secret in that order; Sign holds six hex
  // characters of it from the eighth on, or "" when the digest is too short.
  std::string signing = service.appKey + stamp + service.secret;
  wchar_t digest[33] = L"";
  MD5String(signing.c_str(), digest);
  std::wstring hex(digest);
  Json::Value token(Json::objectValue);
  token["AppKey"] = service.appKey;
  token["Sign"] = hex.size() > 13 ? ToThreadAnsi(hex.substr(7, 6)) : std::string();
  token["TimeStamp"] = stamp;
  return Write(token);
}

std::string BuildReportToken(const EventService& service) {
  // The time() value is cut to 32 bits for the stamp.
  return BuildReportToken(service, static_cast<uint32_t>(time(nullptr)));
}

std::string BuildReportHeader(const std::string& token) { return "_SD_TOKEN_: " + token; }

std::string BuildReportBody(int type, const CString& kind, const EventEntries* entries,
                            const std::vector<EventEntries>* vector) {
  bool asVector = kind == L"Vector";
  // Only the pointer that matches the kind is needed; without it the body is "", which
  // ReportThread treats as nothing to send.
  if (asVector ? !vector : !entries) return std::string();
  Json::Value body(Json::objectValue);
  if (asVector) {
    Json::Value list(Json::nullValue);
    for (const EventEntries& map : *vector) list.append(EntriesObject(map));
    body["EventValue"] = list;
  } else {
    body["EventValue"] = EntriesObject(*entries);
  }
  wchar_t device[64] = L"";
  GetDeviceID(device);
  body["DeviceID"] = ToThreadAnsi(device);
  body["EventID"] = GetEventName(type);
  return Write(body);
}

std::string ReportUrl(const EventService& service) { return "http://" + service.host + "/event"; }

bool SendReport(const EventService& service, const std::string& header, const std::string& body) {
  // A missing host, or a header and body longer together than kMaxReportBytes, sends nothing;
  // otherwise true means only that the request was made, since its result is not checked.
  if (service.host.empty() || header.size() + body.size() > kMaxReportBytes) return false;
  int stop = 0;
  SendHttpRequest(ReportUrl(service).c_str(), header.c_str(), nullptr, &stop, 0, body.c_str());
  return true;
}

#pragma GCC diagnostic pop
