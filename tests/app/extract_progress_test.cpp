// Extraction progress: messages carrying the window's record, the bar's position, the three
// milestones, and the uninstall list's lines from two threads at once.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/DeCompressProgress.h"
#include "app/ExtractDisplay.h"
#include "app/ExtractionOutcome.h"
#include "archive/Rv7z.h"
#include "helpers/FileHelpers.h"
#include "helpers/StringConv.h"
#include "test_paths.h"

namespace {

const UInt64 kMiB = 1 << 20;

struct Received {
  UInt64 total;
  UInt64 completed;
};

// Pumps the thread's queue and reads every progress message as the window's handler would.
std::vector<Received> Drain(HWND window, const ExtractProgress& record, int* foreign = nullptr) {
  std::vector<Received> got;
  MSG msg;
  while (PeekMessageW(&msg, window, 0, 0, PM_REMOVE)) {
    if (msg.message != WM_DECOMPRESS_PROGRESS) continue;
    Received r;
    if (ReadDecompressProgress(msg.wParam, msg.lParam, record, &r.total, &r.completed))
      got.push_back(r);
    else if (foreign)
      ++*foreign;
  }
  return got;
}

TEST(DecompressProgress, MessagesReadTheLatestValuesAfterTheCallbackIsGone) {
  HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, window);
  ExtractProgress record;
  std::thread worker([&] {
    CDeCompressProgress callback;  // lives on the worker's stack, as in the download worker
    callback.Init(window, &record, nullptr, nullptr);
    callback.SetTotal(100 * kMiB);
    for (UInt64 done = 1; done <= 5; ++done) {
      UInt64 amount = done * 20 * kMiB;
      callback.SetCompleted(&amount);
    }
    callback.SetCompleted(nullptr);  // ignored
  });
  worker.join();
  // Foreign messages: another tag, another record.
  ExtractProgress other;
  PostMessageW(window, WM_DECOMPRESS_PROGRESS, reinterpret_cast<WPARAM>(&record), 1);
  PostMessageW(window, WM_DECOMPRESS_PROGRESS, reinterpret_cast<WPARAM>(&other), kDecompressProgressTag);
  PostMessageW(window, WM_DECOMPRESS_PROGRESS, 0x12345678, kDecompressProgressTag);
  int foreign = 0;
  std::vector<Received> got = Drain(window, record, &foreign);
  ASSERT_EQ(5u, got.size());
  for (const Received& r : got) {
    EXPECT_EQ(100 * kMiB, r.total);
    EXPECT_EQ(100 * kMiB, r.completed);
  }
  EXPECT_EQ(3, foreign);
  DestroyWindow(window);
}

// A failed extraction is judged by its cause alone: only the archive's own bytes cost the checked
// archive; a full drive asks for room (not the free space measured afterwards, which a held file
// or a broken archive on a nearly full drive would also show).
TEST(ExtractionOutcome, ByCause) {
  const struct {
    Rv7zFailure cause;
    ExtractionOutcome outcome;
  } cases[] = {
      {Rv7zFailure::kArchive, ExtractionOutcome::kFetchAgain},
      {Rv7zFailure::kReading, ExtractionOutcome::kKeepAndPause},
      {Rv7zFailure::kTarget, ExtractionOutcome::kKeepAndPause},
      {Rv7zFailure::kDriveFull, ExtractionOutcome::kDriveFull},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.outcome, OutcomeOfFailedExtraction(c.cause)) << "cause " << static_cast<int>(c.cause);
}

// Each extraction starts from no figures: one that fails before its first report shows none of
// the one before.
TEST(DecompressProgress, InitClearsTheRecord) {
  ExtractProgress record;
  record.total = 100 * kMiB;
  record.completed = 60 * kMiB;
  CDeCompressProgress progress;
  progress.Init(nullptr, &record, nullptr, nullptr);
  EXPECT_EQ(0u, record.total.load());
  EXPECT_EQ(0u, record.completed.load());
}

TEST(DecompressProgress, BarPosition) {
  struct {
    int current;
    UInt64 total, completed;
    int next;
  } cases[] = {
      {0, 100 * kMiB, 4 * kMiB + 999999, 4}, {0, 100 * kMiB, 5 * kMiB, 5},
      {7, kMiB - 1, kMiB - 1, 7},  // under one MiB: no percentage
      {7, 100 * kMiB, 150 * kMiB, 7},  // above the total: refused
      {3, 200 * kMiB, 200 * kMiB, 100}, {50, 3 * kMiB, kMiB, 33}, {0, 1000 * kMiB, 299 * kMiB + 5, 29},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.next, NextExtractBarPos(c.current, c.total, c.completed)) << c.total << " " << c.completed;
}

TEST(DecompressProgress, MilestonesOncePerProcess) {
  DecompressMilestones milestones;
  struct {
    int pos;
    std::vector<int> values;
  } steps[] = {{4, {}}, {5, {5}}, {29, {}}, {12, {}}, {30, {30}}, {99, {}}, {100, {100}}, {100, {}}};
  for (const auto& s : steps) EXPECT_EQ(s.values, milestones.Pass(s.pos)) << s.pos;
  // A second extraction in the same process moves the bar but reports nothing.
  for (int pos : {0, 5, 30, 100}) EXPECT_TRUE(milestones.Pass(pos).empty());

  DecompressMilestones jump;
  EXPECT_EQ((std::vector<int>{100, 100, 100}), jump.Pass(100));
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find("\r\n", at);
    EXPECT_NE(std::string::npos, end) << "the last line has no CR LF";
    if (end == std::string::npos) break;
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

TEST(UninstallList, LinesWithAndWithoutTheFoldersTrailingBackslash) {
  std::wstring dir = rvtest::FreshDir("uninstall_lines");
  struct {
    std::wstring folder;
    const char* line;
  } cases[] = {{dir + L"\\", "bin\\game.exe"}, {dir, "\\bin\\game.exe"}};
  for (const auto& c : cases) {
    DeleteFileW((dir + L"\\uins0000.dat").c_str());
    CDeCompressProgress callback;
    callback.Init(nullptr, nullptr, c.folder.c_str(), kUninstallListName);
    callback.FileDone((dir + L"\\bin\\game.exe").c_str());
    EXPECT_EQ(std::vector<std::string>{c.line}, Lines(rvtest::ReadFileBytes(dir + L"\\uins0000.dat")));
  }
  // No folder or no list name: nothing is written.
  DeleteFileW((dir + L"\\uins0000.dat").c_str());
  for (int i = 0; i < 2; ++i) {
    CDeCompressProgress callback;
    callback.Init(nullptr, nullptr, i ? dir.c_str() : L"", i ? L"" : kUninstallListName);
    callback.FileDone((dir + L"\\x.bin").c_str());
  }
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((dir + L"\\uins0000.dat").c_str()));
}

// The extraction callback and the part-list worker append at the same time: every line whole.
TEST(UninstallList, TwoThreadsAtOnceNeverMixALine) {
  std::wstring dir = rvtest::FreshDir("uninstall_threads");
  std::wstring folder = dir + L"\\";
  const int kLines = 400;
  std::wstring longTail(180, L'x');
  std::thread extraction([&] {
    CDeCompressProgress callback;
    callback.Init(nullptr, nullptr, folder.c_str(), kUninstallListName);
    for (int i = 0; i < kLines; ++i)
      callback.FileDone((folder + L"extract\\" + std::to_wstring(i) + longTail).c_str());
  });
  std::thread parts([&] {
    for (int i = 0; i < kLines; ++i)
      AppendLineToFile((folder + L"data" + std::to_wstring(i) + L".pak").c_str(), folder.c_str(), kUninstallListName);
  });
  extraction.join();
  parts.join();
  std::set<std::string> expected;
  std::string tail(180, 'x');
  for (int i = 0; i < kLines; ++i) {
    expected.insert("extract\\" + std::to_string(i) + tail);
    expected.insert("data" + std::to_string(i) + ".pak");
  }
  std::vector<std::string> lines = Lines(rvtest::ReadFileBytes(dir + L"\\uins0000.dat"));
  EXPECT_EQ(2u * kLines, lines.size());
  EXPECT_EQ(expected, std::set<std::string>(lines.begin(), lines.end()));
}

}  // namespace

namespace {

// Every file and folder below root, as "a\\b" relative paths in the ANSI code page.
void ListTree(const std::wstring& root, const std::wstring& relative, std::set<std::string>* out) {
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((root + relative + L"*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    std::wstring name = found.cFileName;
    if (name == L"." || name == L".." || name == kUninstallListName) continue;
    out->insert(WStringToString(relative + name));
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ListTree(root, relative + name + L"\\", out);
  } while (FindNextFileW(find, &found));
  FindClose(find);
}

// A real extraction through the adapter: every item lands in the list, the last message reads
// the whole amount.
TEST(DecompressProgress, ExtractionThroughTheAdapter) {
  HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, window);
  std::wstring install = rvtest::FreshDir("extract_real") + L"\\";  // as while an attempt runs
  std::wstring archive = rvtest::WinPath(RV_ARCHIVE_FIXTURES "/arc/lzma_solid.7z");
  ExtractProgress record;
  {
    CDeCompressProgress callback;
    callback.Init(window, &record, install.c_str(), kUninstallListName);
    ASSERT_EQ(0, rv7z(WStringToString(install).c_str(), WStringToString(archive).c_str(), &callback));
  }
  std::vector<Received> got = Drain(window, record);
  ASSERT_FALSE(got.empty());
  EXPECT_GT(got.back().total, 3000000u);
  EXPECT_EQ(got.back().total, got.back().completed);
  EXPECT_EQ(100, NextExtractBarPos(0, got.back().total, got.back().completed));

  std::set<std::string> tree;
  ListTree(install, L"", &tree);
  std::vector<std::string> lines = Lines(rvtest::ReadFileBytes(install + kUninstallListName));
  EXPECT_EQ(tree.size(), lines.size());
  EXPECT_EQ(tree, std::set<std::string>(lines.begin(), lines.end()));
  DestroyWindow(window);
}

}  // namespace
