// The configuration read in memory, and the choice of the default folder.
#include <gtest/gtest.h>

#include <regex>

#include "app/Config.h"
#include "app/IniText.h"
#include "app/MainDlg.h"
#include "test_paths.h"

namespace {

// Fixture text with CRLF line endings. The [config] section holds the required keys and the
// event-service keys, and [lnks] holds the shortcut keys. uninstalledPopAddress is present but
// empty.
const char kConfig[] =
    "[config]\r\ndomainurl=https://a/\r\nsourceip=https://b/\r\ndomainurlhttp=http://a/\r\n"
    "sourceiphttp=http://192.0.2.1/\r\ninstallpath=Games\\Lumora\r\nuninstallExe=u.exe\r\n"
    "uninstallName=Lumora\r\ndownloadedPopAddress=http://c/x\r\nuninstalledPopAddress=\r\n"
    "eventhost=127.0.0.1:9\r\neventappkey=KEY\r\neventsecret=SECRET\r\n"
    "[lnks]\r\nisnormal=1\r\nautoUpdatelnkname=\xB5\xC7\xC2\xBC\r\nplaylnkname=play\r\n"
    "slnkname=s\r\nslnkurl=https://s/\r\nxlnkname=x\r\nxlnkurl=http://x\r\n";

// The configuration with one key's line replaced (or removed with an empty replacement).
std::string With(const std::string& key, const std::string& line) {
  // std::regex here does not work line by line, so "(^|\n)" anchors the key at the start of the
  // text or after a line feed, and "$1" puts that line feed back. The '=' right after the key
  // keeps "domainurl" from matching the line of "domainurlhttp".
  return std::regex_replace(kConfig, std::regex("(^|\n)" + key + "=[^\r]*\r\n"), "$1" + line);
}

TEST(Config, ReadsEveryKey) {
  // The dialog is built with no parent window. Only its config reading and fields are used.
  RavelinDownloaderDlg dlg(nullptr);
  ASSERT_TRUE(dlg.LoadConfigText(kConfig));
  EXPECT_STREQ(L"https://a/", dlg.m_szDomainUrl);
  EXPECT_STREQ(L"https://b/", dlg.m_szSourceIp);
  EXPECT_STREQ(L"http://a/", dlg.m_szDomainUrlHttp);
  EXPECT_STREQ(L"http://192.0.2.1/", dlg.m_szSourceIpHttp);
  EXPECT_STREQ(L"Games\\Lumora", dlg.m_szInstallPath);
  EXPECT_STREQ(L"u.exe", dlg.m_szUninstallExe);
  EXPECT_STREQ(L"Lumora", dlg.m_szUninstallName);
  EXPECT_STREQ(L"http://c/x", dlg.m_szDownloadedPopAddress);
  EXPECT_TRUE(dlg.m_bIsNormal);
  EXPECT_STREQ(L"登录", dlg.m_szAutoUpdateLnkName) << "GBK text";
  EXPECT_STREQ(L"play", dlg.m_szPlayLnkName);
  EXPECT_STREQ(L"x", dlg.m_szXLnkName);
  EXPECT_STREQ(L"s", dlg.m_szSLnkName);
  EXPECT_STREQ(L"http://x", dlg.m_szXLnkUrl);
  EXPECT_STREQ(L"https://s/", dlg.m_szSLnkUrl);
  EXPECT_EQ("127.0.0.1:9", dlg.m_eventService.host);
  EXPECT_EQ("KEY", dlg.m_eventService.appKey);
  EXPECT_EQ("SECRET", dlg.m_eventService.secret);
}

// Each of the seven required keys is tried two ways: with its line removed, and with an empty
// value. That makes fourteen loads, and every one must fail.
TEST(Config, AMissingOrEmptyRequiredKeyFails) {
  const char* required[] = {"domainurl", "sourceip", "domainurlhttp", "sourceiphttp",
                            "installpath", "uninstallExe", "uninstallName"};
  for (const char* key : required) {
    for (const std::string& line : {std::string(), std::string(key) + "=\r\n"}) {
      RavelinDownloaderDlg dlg(nullptr);
      EXPECT_FALSE(dlg.LoadConfigText(With(key, line).c_str())) << key;
    }
  }
  // Keys after the missing one stay empty, the event service (read first) is known.
  RavelinDownloaderDlg dlg(nullptr);
  // With installpath removed, the load stops there. Keys read after it stay empty, while the
  // event-service keys read before it are already set.
  EXPECT_FALSE(dlg.LoadConfigText(With("installpath", "").c_str()));
  EXPECT_STREQ(L"", dlg.m_szUninstallExe);
  EXPECT_STREQ(L"", dlg.m_szPlayLnkName);
  EXPECT_EQ("127.0.0.1:9", dlg.m_eventService.host);
}

TEST(Config, OptionalKeysMayBeMissing) {
  std::string text = With("downloadedPopAddress", "");
  // Removes four more optional keys, each together with its CRLF, in the same way With does.
  for (const char* key : {"isnormal", "playlnkname", "xlnkurl", "eventhost"}) text = std::regex_replace(text, std::regex(std::string("(^|\n)") + key + "=[^\r]*\r\n"), "$1");
  RavelinDownloaderDlg dlg(nullptr);
  EXPECT_TRUE(dlg.LoadConfigText(text.c_str()));
  // A missing isnormal reads as false, a missing playlnkname as empty text, and a missing
  // eventhost as an empty host.
  EXPECT_FALSE(dlg.m_bIsNormal);
  EXPECT_STREQ(L"", dlg.m_szPlayLnkName);
  EXPECT_EQ("", dlg.m_eventService.host);
}

TEST(Config, IsNormalCountsOnlyTheNumberOne) {
  // "01" counts but "true" and "2" do not. This shows the value is taken as a number that must
  // equal 1, not as text.
  const struct { const char* value; BOOL normal; } cases[] = {
      {"1", TRUE}, {"01", TRUE}, {"true", FALSE}, {"2", FALSE}, {"", FALSE}};
  for (const auto& c : cases) {
    RavelinDownloaderDlg dlg(nullptr);
    ASSERT_TRUE(dlg.LoadConfigText(With("isnormal", std::string("isnormal=") + c.value + "\r\n").c_str()));
    EXPECT_EQ(c.normal, dlg.m_bIsNormal) << c.value;
  }
}

TEST(Config, AValueTooLongForItsBufferIsRefusedNotCut) {
  for (const char* key : {"domainurl", "installpath", "slnkurl", "eventsecret"}) {
    RavelinDownloaderDlg dlg(nullptr);
    // 1100 characters is more than the member can hold. Each of the four keys is refused whole.
    std::string line = std::string(key) + "=" + std::string(1100, 'a') + "\r\n";
    EXPECT_FALSE(dlg.LoadConfigText(With(key, line).c_str())) << key;
  }
  // The member holds 1023 characters and the NUL: that value fits whole, one more does not.
  for (size_t length : {1022u, 1023u, 1024u}) {
    RavelinDownloaderDlg dlg(nullptr);
    std::string line = "installpath=" + std::string(length, 'a') + "\r\n";
    EXPECT_EQ(length <= 1023, dlg.LoadConfigText(With("installpath", line).c_str())) << length;
    // A refused value leaves the member empty, length 0, rather than cut to its first 1023
    // characters.
    EXPECT_EQ(length <= 1023 ? length : 0u, wcslen(dlg.m_szInstallPath)) << length;
  }
}

// The text is read as the profile functions read the same text from an ANSI file: each lookup
// of the table is made both ways.
TEST(IniText, FindsWhatTheProfileFunctionsFind) {
  // Covers the edge cases in order: a key before any section, case differences, surrounding blanks
  // and tabs, double and single quotes, an unclosed quote, extra '=', an empty value, a line with
  // no '=', a comment, a key repeated with different case, non-ASCII bytes, a section name with
  // blanks and LF-only line endings, and a second section of the same name.
  const char text[] =
      "loose=before any section\r\n"
      "[config]\r\n"
      "plain=value\r\n"
      "  spaced  =  \t inner  blanks \t \r\n"
      "dquoted=\"quoted value\"\r\n"
      "squoted='single'\r\n"
      "halfquoted=\"open\r\n"
      "equals=a=b=c\r\n"
      "empty=\r\n"
      "bare\r\n"
      "; note=comment\r\n"
      "twice=first\r\n"
      "TWICE=second\r\n"
      "gbk=\xB5\xC7\xC2\xBC\r\n"
      "[ Lnks ]\n"
      "unix=line feeds only\n"
      "[config]\r\n"
      "later=in a second section of the same name\r\n";
  std::wstring path = rvtest::FreshDir("IniText") + L"\\profile.ini";
  rvtest::WriteFileBytes(path, text);
  IniText ini(text);
  const struct { const wchar_t* section; const wchar_t* key; const wchar_t* def; } lookups[] = {
      {L"config", L"plain", L""},      {L"CONFIG", L"Plain", L""},     {L"config", L"spaced", L""},
      {L"config", L"dquoted", L""},    {L"config", L"squoted", L""},   {L"config", L"halfquoted", L""},
      {L"config", L"equals", L""},     {L"config", L"empty", L"x"},    {L"config", L"bare", L"x"},
      {L"config", L"missing", L"0"},   {L"config", L"missing", L" d "}, {L"config", L"twice", L""},
      {L"config", L"gbk", L""},        {L"lnks", L"unix", L""},        {L"config", L"loose", L"none"},
      {L"nowhere", L"plain", L"none"},
  };
  // The Windows profile API is the reference: for each lookup, whatever it returns from the file
  // is what IniText::Get must return from memory.
  for (const auto& l : lookups) {
    wchar_t expected[1024] = L"";
    GetPrivateProfileStringW(l.section, l.key, l.def, expected, 1024, path.c_str());
    EXPECT_EQ(std::wstring(expected), ini.Get(l.section, l.key, l.def)) << testing::PrintToString(std::wstring(l.section))
                                                                          << " " << testing::PrintToString(std::wstring(l.key));
  }
  // Agreement with the profile API alone would not prove the GBK bytes were converted, so the
  // value is also checked against fixed wide text.
  EXPECT_EQ(L"登录", ini.Get(L"config", L"gbk", L""));
}

TEST(DefaultFolder, BestFixedDriveByWholeFreeGigabytes) {
  // Builds a drive entry, turning gigabytes into bytes as gb times 2^30.
  auto drive = [](const wchar_t* root, UINT type, bool queried, double gb) {
    DriveFacts d;
    d.root = root;
    d.type = type;
    d.queried = queried;
    d.freeBytes.QuadPart = static_cast<ULONGLONG>(gb * 1024 * 1024 * 1024);
    return d;
  };
  // Cases, in order: larger CD-ROM and removable drives are passed over; 50.2 and 50.9 both count
  // as 50 whole gigabytes, so the first listed wins; 0.9 gives no choice; an unqueried drive is
  // skipped; an empty list gives empty text.
  const struct { std::vector<DriveFacts> drives; const wchar_t* best; } cases[] = {
      {{drive(L"C:\\", DRIVE_FIXED, true, 20), drive(L"D:\\", DRIVE_CDROM, true, 500),
        drive(L"E:\\", DRIVE_FIXED, true, 120)}, L"E:\\"},
      {{drive(L"C:\\", DRIVE_FIXED, true, 20), drive(L"D:\\", DRIVE_REMOVABLE, true, 900)}, L"C:\\"},
      {{drive(L"C:\\", DRIVE_FIXED, true, 50.2), drive(L"D:\\", DRIVE_FIXED, true, 50.9)}, L"C:\\"},
      {{drive(L"C:\\", DRIVE_FIXED, true, 0.9)}, L""},
      {{drive(L"C:\\", DRIVE_FIXED, false, 0), drive(L"D:\\", DRIVE_FIXED, true, 3)}, L"D:\\"},
      {{drive(L"C:\\", DRIVE_FIXED, true, 4096 + 7)}, L"C:\\"},  // more than 32 bits of bytes
      {{}, L""},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
    EXPECT_EQ(CString(cases[i].best), PickBestDriveFrom(cases[i].drives)) << i;
}

TEST(DefaultFolder, DefaultPathIsTheBestRootAndTheConfiguredPath) {
  RavelinDownloaderDlg dlg(nullptr);
  wcscpy(dlg.m_szInstallPath, L"Program Files (x86)\\Corvane\\Lumora-Emberfall");
  // The call returns FALSE here, yet it still fills g_szDefaultInstallPath, and the test checks
  // both.
  EXPECT_FALSE(dlg.GetDefaultInstallPath());
  // The picked root already ends in a backslash, so the configured path is appended directly.
  EXPECT_EQ(PickBestDrive() + L"Program Files (x86)\\Corvane\\Lumora-Emberfall",
            CString(g_szDefaultInstallPath));
}

TEST(DefaultFolder, FreeSpaceOfTheDrivePrefix) {
  // Only a path that begins with "X:\" has a prefix. A bare "C:" gives empty text.
  EXPECT_EQ(CString(L"C:\\"), DrivePrefix(L"C:\\a\\b"));
  EXPECT_EQ(CString(L""), DrivePrefix(L"C:"));
  ULARGE_INTEGER free = {};
  ASSERT_TRUE(GetDiskFreeSpaceExW(L"C:\\", nullptr, nullptr, &free));
  // Free space is given in whole gigabytes (bytes shifted right by 30) of the path's drive. A
  // drive that cannot be queried, like Q: here, gives 0.
  EXPECT_EQ(free.QuadPart >> 30, GetDriveFreeGB(L"C:\\a\\b"));
  EXPECT_EQ(0u, GetDriveFreeGB(L"Q:\\nowhere"));
  CString text;
  // The expected message is built with the same format from the free space just measured, so it
  // matches whatever the drive holds.
  text.Format(L"安装需预留15G空间      当前磁盘空间: %u GB.", static_cast<unsigned>(free.QuadPart >> 30));
  EXPECT_EQ(text, FreeSpaceText(L"C:\\Games\\x"));
}

}  // namespace
