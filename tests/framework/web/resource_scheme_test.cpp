// The resource scheme as urlmon serves it to a page view: each file's bytes and type from the
// program's own resources, a clean failure for any other name (never a file on disk), and
// relative links resolved against the page that holds them.
#include <winsock2.h>
#include <windows.h>
#include <urlmon.h>

#include <gtest/gtest.h>

#include <string>

#include "framework/web/ResourceScheme.h"
#include "test_paths.h"
#include "url_fetch.h"

namespace {

const SchemeFile kFiles[] = {
    {L"page.html", 101, L"TXT", L"text/html"},
    {L"empty.css", 102, L"TXT", L"text/css"},
    {L"gone.js", 999, L"TXT", L"text/javascript"},  // listed, but the program has no such resource
};
const ResourceScheme kScheme = {L"rvtest", L"pages", kFiles, sizeof kFiles / sizeof kFiles[0]};

class ResourceSchemeTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    registered = RegisterResourceScheme(kScheme);
  }
  void SetUp() override { ASSERT_TRUE(registered); }
  static bool registered;
};
bool ResourceSchemeTest::registered = false;

std::string Sample() { return rvtest::ReadFileBytes(rvtest::SourcePath("tests/helpers/resource_sample.txt")); }

// Restores the current folder when it goes.
struct CurrentFolder {
  explicit CurrentFolder(const std::wstring& folder) {
    GetCurrentDirectoryW(MAX_PATH, old);
    SetCurrentDirectoryW(folder.c_str());
  }
  ~CurrentFolder() { SetCurrentDirectoryW(old); }
  wchar_t old[MAX_PATH] = L"";
};

TEST_F(ResourceSchemeTest, ServesEachFileFromTheResourcesAndNothingElse) {
  ASSERT_GT(Sample().size(), 100u);
  // Files of the names asked for lie in the current folder: a handler that looked on disk would
  // find them.
  std::wstring decoys = rvtest::FreshDir("scheme_decoys");
  for (const wchar_t* name : {L"missing.html", L"gone.js", L"Page.html"})
    ASSERT_TRUE(rvtest::WriteFileBytes(decoys + L"\\" + name, "decoy"));
  CurrentFolder current(decoys);

  const struct { const wchar_t* url; HRESULT result; std::string bytes; const wchar_t* mime; const char* why; } cases[] = {
      {L"rvtest://pages/page.html", S_OK, Sample(), L"text/html", "a file"},
      {L"RVTEST://Pages/page.html?v=2#top", S_OK, Sample(), L"text/html", "scheme and host in any case, a query"},
      {L"rvtest://pages/empty.css", S_OK, "", L"text/css", "an empty resource"},
      {L"rvtest://pages/gone.js", INET_E_RESOURCE_NOT_FOUND, "", L"", "listed, without its resource"},
      {L"rvtest://pages/missing.html", INET_E_RESOURCE_NOT_FOUND, "", L"", "no such name"},
      {L"rvtest://pages/Page.html", INET_E_RESOURCE_NOT_FOUND, "", L"", "names are exact"},
      {L"rvtest://pages/sub/page.html", INET_E_RESOURCE_NOT_FOUND, "", L"", "no folders"},
      {L"rvtest://pages/", INET_E_RESOURCE_NOT_FOUND, "", L"", "no name"},
      {L"rvtest://other/page.html", INET_E_RESOURCE_NOT_FOUND, "", L"", "another host"},
  };
  for (const auto& c : cases) {
    rvtest::UrlFetch fetch = rvtest::FetchUrl(c.url);
    EXPECT_EQ(c.result, fetch.result) << c.why;
    EXPECT_EQ(c.bytes, fetch.bytes) << c.why;
    if (c.result == S_OK) {
      EXPECT_EQ(std::wstring(c.mime), fetch.mime) << c.why;
    }
  }
}

TEST_F(ResourceSchemeTest, RelativeLinksResolveAgainstTheirPage) {
  const struct { const wchar_t* base; const wchar_t* link; const wchar_t* combined; } cases[] = {
      {L"rvtest://pages/page.html", L"style.css", L"rvtest://pages/style.css"},
      {L"rvtest://pages/page.html", L"./style.css", L"rvtest://pages/style.css"},
      {L"rvtest://pages/page.html", L"../style.css", L"rvtest://pages/style.css"},
      {L"rvtest://pages/css/a.css", L"../pop.png", L"rvtest://pages/pop.png"},
      {L"rvtest://pages/css/a.css", L"img/./pop.png", L"rvtest://pages/css/img/pop.png"},
      {L"rvtest://pages/css/a.css", L"/pop.png", L"rvtest://pages/pop.png"},
      {L"rvtest://pages/page.html?a=1#top", L"style.css?v=2", L"rvtest://pages/style.css?v=2"},
      {L"rvtest://pages/page.html?a=1#top", L"?b=2", L"rvtest://pages/page.html?b=2"},
      {L"rvtest://pages/page.html?a=1#top", L"#end", L"rvtest://pages/page.html?a=1#end"},
      {L"rvtest://pages/page.html", L"//other/x.js", L"rvtest://other/x.js"},
      {L"rvtest://pages/page.html", L"https://portal.example/x.js", L"https://portal.example/x.js"},
  };
  for (const auto& c : cases) {
    std::wstring combined;
    EXPECT_EQ(S_OK, rvtest::CombineUrl(c.base, c.link, &combined)) << c.link;
    EXPECT_EQ(c.combined, combined) << c.base << " + " << c.link;
  }

  // A result that does not fit is not written; the length it needs is told.
  wchar_t small[10];
  wmemset(small, L'#', 10);
  DWORD length = 0;
  EXPECT_NE(S_OK, CoInternetCombineUrl(L"rvtest://pages/page.html", L"style.css", 0, small, 10, &length, 0));
  EXPECT_EQ(wcslen(L"rvtest://pages/style.css"), length);
  EXPECT_EQ(std::wstring(10, L'#'), std::wstring(small, 10));
}

}  // namespace
