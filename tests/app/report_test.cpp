// The report documents byte for byte: event names, elapsed time, token, header and body.
#include <gtest/gtest.h>

#include "app/ReportBody.h"
#include "helpers/DeviceId.h"
#include "helpers/StringConv.h"

namespace {

// The host is used as given in the URL; the other two strings feed the token, where the first
// appears as AppKey.
const EventService kService = {"127.0.0.1:8080", "0123456789ABCDEF0123456789ABCDEF",
                               "FEDCBA9876543210FEDCBA9876543210"};

std::string Device() {
  wchar_t id[64] = L"";
  // The ID fills at most the 64-character buffer; BodiesByteForByte expects 32 characters after
  // narrowing.
  GetDeviceID(id);
  return WStringToString(id);
}

TEST(ReportDocuments, EventNamesByType) {
  // Types 12 to 14 are not listed; 0, 18 and -1 show that types outside the named set give an
  // empty name.
  const struct { int type; const char* name; } cases[] = {
      {0, ""}, {1, "DL_Downloaded"}, {2, "DL_Install"}, {3, "DL_Quit"}, {4, "DL_Play"},
      {5, "DL_LaunchDLer"}, {6, "DL_Pause"}, {7, "DL_Continue"}, {8, "DL_Ready2Play"},
      {9, "DL_Md5Check"}, {10, "DL_Decompress"}, {11, "DL_CheckT1"}, {15, "DL_CheckT5"},
      {16, "DL_Uninstall"}, {17, "DL_Error"}, {18, ""}, {-1, ""}};
  for (const auto& c : cases) EXPECT_EQ(c.name, GetEventName(c.type)) << c.type;
}

TEST(ReportDocuments, FormatElapsedWrapsTicksAndHours) {
  // The difference is taken in unsigned ticks: 5000 - 4294967000 wraps to 5296 ms, shown as
  // 00:00:05; 25 h shows as 01:00:00, and 999 ms truncates to zero seconds.
  const struct { DWORD now, start; const wchar_t* text; } cases[] = {
      {0, 0, L"00:00:00"},
      {83000, 0, L"00:01:23"},
      {5000, 4294967000u, L"00:00:05"},                   // the tick counter wrapped between
      {2527000, 0, L"00:42:07"},
      {25u * 3600000u, 0, L"01:00:00"},                   // hours wrap at 24
      {23u * 3600000u + 59u * 60000u + 59999u, 0, L"23:59:59"},
      {1999, 1000, L"00:00:00"},                          // seconds truncate
  };
  for (const auto& c : cases) EXPECT_EQ(CString(c.text), FormatElapsed(c.now, c.start)) << c.now;
}

TEST(ReportDocuments, StatusDefaultsFillOnlyEmptyValues) {
  CString extracted, downloaded = L"37%", time, speed = L"512KB/S", version;
  // Only empty values are replaced: "0%" for extracted, "00:00:00" for time, "0" for version,
  // while the given downloaded and speed stay.
  EXPECT_TRUE(StatusDefaults(extracted, downloaded, time, speed, version));
  EXPECT_EQ(CString(L"0%"), extracted);
  EXPECT_EQ(CString(L"37%"), downloaded);
  EXPECT_EQ(CString(L"00:00:00"), time);
  EXPECT_EQ(CString(L"512KB/S"), speed);
  EXPECT_EQ(CString(L"0"), version);
}

TEST(ReportDocuments, TokenIsSignedWithCharactersEightToThirteenOfTheDigest) {
  // The Sign values are fixed expected outputs for these stamps; stamps 0 and 4294967295 check
  // that the whole 32-bit range prints as plain decimal. Keys come out sorted and the token ends
  // with a line feed.
  const struct { uint32_t stamp; const char* token; } cases[] = {
      {1700000000u, "{\"AppKey\":\"0123456789ABCDEF0123456789ABCDEF\",\"Sign\":\"047CC3\",\"TimeStamp\":\"1700000000\"}\n"},
      {0u, "{\"AppKey\":\"0123456789ABCDEF0123456789ABCDEF\",\"Sign\":\"6315C9\",\"TimeStamp\":\"0\"}\n"},
      {4294967295u, "{\"AppKey\":\"0123456789ABCDEF0123456789ABCDEF\",\"Sign\":\"375556\",\"TimeStamp\":\"4294967295\"}\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.token, BuildReportToken(kService, c.stamp));
}

TEST(ReportDocuments, HeaderEndsWithTheTokensLineFeed) {
  std::string token = BuildReportToken(kService, 1700000000u);
  // The header is the token after "_SD_TOKEN_: " with the token's own line feed kept and nothing
  // added.
  EXPECT_EQ("_SD_TOKEN_: {\"AppKey\":\"0123456789ABCDEF0123456789ABCDEF\",\"Sign\":\"047CC3\","
            "\"TimeStamp\":\"1700000000\"}\n",
            BuildReportHeader(token));
  EXPECT_EQ("http://127.0.0.1:8080/event", ReportUrl(kService));
}

TEST(ReportDocuments, BodiesByteForByte) {
  const std::string device = Device();
  ASSERT_EQ(32u, device.size());
  EventEntries launch = {{"version", L""}, {"downloaded", L"0%"}, {"Lumoraextracted", L"0%"},
                         {"averagespeed", L"0KB/S"}, {"time", L"00:00:00"}};
  EventEntries pause = {{"errortype", L""}, {"channelid", L"0"}, {"version", L"1.0.3"},
                        {"downloaded", L"37%"}, {"Lumoraextracted", L"0%"},
                        {"averagespeed", L"512KB/S"}, {"time", L"00:42:07"}, {"os", L"Windows_10"}};
  EventEntries error = pause;
  error["errortype"] = L"33";
  EventEntries timing = {{"time", L"00:01:23"}};
  EventEntries empty;
  // Values appear with keys in sorted order and empty ones dropped (launch's version, pause's
  // errortype); an empty map gives null, and unknown type 42 still builds a body with an empty
  // EventID.
  const struct { int type; const EventEntries* entries; std::string values; } cases[] = {
      {5, &launch, "{\"Lumoraextracted\":\"0%\",\"averagespeed\":\"0KB/S\",\"downloaded\":\"0%\",\"time\":\"00:00:00\"}"},
      {6, &pause, "{\"Lumoraextracted\":\"0%\",\"averagespeed\":\"512KB/S\",\"channelid\":\"0\",\"downloaded\":\"37%\",\"os\":\"Windows_10\",\"time\":\"00:42:07\",\"version\":\"1.0.3\"}"},
      {17, &error, "{\"Lumoraextracted\":\"0%\",\"averagespeed\":\"512KB/S\",\"channelid\":\"0\",\"downloaded\":\"37%\",\"errortype\":\"33\",\"os\":\"Windows_10\",\"time\":\"00:42:07\",\"version\":\"1.0.3\"}"},
      {11, &timing, "{\"time\":\"00:01:23\"}"},
      {3, &empty, "null"},
      {42, &timing, "{\"time\":\"00:01:23\"}"},
  };
  for (const auto& c : cases) {
    std::string expected = "{\"DeviceID\":\"" + device + "\",\"EventID\":\"" + GetEventName(c.type) +
                           "\",\"EventValue\":" + c.values + "}\n";
    EXPECT_EQ(expected, BuildReportBody(c.type, L"Map", c.entries)) << c.type;
  }
}

TEST(ReportDocuments, VectorFormAndNullContainers) {
  const std::string device = Device();
  std::vector<EventEntries> list = {{{"a", L"1"}}, {{"b", L""}}};
  // In the Vector form each map becomes one array element; a map whose only value is empty becomes
  // null.
  EXPECT_EQ("{\"DeviceID\":\"" + device + "\",\"EventID\":\"DL_Quit\",\"EventValue\":[{\"a\":\"1\"},null]}\n",
            BuildReportBody(3, L"Vector", nullptr, &list));
  // A null container for the chosen form gives an empty string rather than a body.
  EXPECT_EQ("", BuildReportBody(3, L"Map", nullptr));
  EXPECT_EQ("", BuildReportBody(3, L"Vector", nullptr, nullptr));
}

TEST(ReportDocuments, OverlongReportIsRefusedWhole) {
  EventService nowhere = kService;
  nowhere.host = "127.0.0.1:1";  // nothing listens there: a sent report fails harmlessly
  std::string header = BuildReportHeader(BuildReportToken(kService, 1u));
  // A body of exactly kMaxReportBytes is refused before any send, while the short one returns true
  // although nothing answers, so true means the report was sent, not that it was received.
  EXPECT_FALSE(SendReport(nowhere, header, std::string(kMaxReportBytes, 'x')));
  EXPECT_TRUE(SendReport(nowhere, header, "{}\n"));
  EventService none = kService;
  none.host.clear();
  // With no host there is nowhere to send, so the call returns false.
  EXPECT_FALSE(SendReport(none, header, "{}\n"));
}

}  // namespace
