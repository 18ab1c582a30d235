// Links planted where the download engine writes: the final and temporary files of a many-file
// download, the temporary file a transfer measures, the output file and the resume log of a
// segmented download. Each is refused before anything is written, truncated or deleted through
// it: nothing outside the target folder changes, and a file that an open made through a link is
// gone again. No row reaches the network: the files are whole, or refused first.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "down/CurlTask.h"
#include "down/DownN1.h"
#include "down/DownSegment.h"
#include "down/ResumeLog.h"
#include "down/curl/CurlDownThread.h"
#include "down/curl/DownNN.h"
#include "helpers/StringConv.h"
#include "scratch_files.h"
#include "test_paths.h"

namespace {

const char kName[] = "part.bin";
const std::string kBytes = "0123456789";      // the file; the remote size is its length
const std::string kKeep = "outside: keep me";  // a file outside, longer than the download

DownFileEntry Entry(const std::string& folder, const char* mirror) {
  DownFileEntry entry;
  strcpy(entry.szName, kName);
  strcpy(entry.szDir, folder.c_str());
  entry.llSize = static_cast<long long>(kBytes.size());
  entry.vecUrls.push_back(std::string(mirror) + kName);
  return entry;
}

// A many-file download of one file, its size measured by the listing (127.0.0.1:9 never answers).
int ManyFiles(const std::string& folder) {
  CDownNN nn;
  nn.m_vecEntries.push_back(Entry(folder, "https://127.0.0.1:9/"));
  return nn.DownFiles(nullptr);
}

// One transfer of a many-file download on its own, with its temporary file's remote size known.
int OneTransfer(const std::string& folder) {
  std::string temp = folder + kName + ".kv!", final = folder + kName;
  int stop = 0;
  CurlTask task;
  task.pszTempPath = &temp[0];
  task.pszFinalPath = &final[0];
  task.pStop = &stop;
  task.bIncomplete = 1;
  task.dRemoteSize = static_cast<double>(kBytes.size());
  CurlDownThread(&task, nullptr);
  return task.bIncomplete ? 0 : 1;
}

// A segmented download of one file, stopped before any range could run.
int Segmented(const std::string& folder) {
  CDownN1 n1;
  n1.m_nStop = 1;
  n1.m_vecEntries.push_back(Entry(folder, "http://127.0.0.1:9/"));
  return n1.DownFile(nullptr, 0);
}

// A resume log by which the file is complete: one range, all of it done.
std::string CompleteLog() {
  std::string output = WStringToString(rvtest::FreshDir("complete_log")) + "\\" + kName;
  DownSegment* range = new DownSegment();
  range->nActive = 0;
  range->nProtocol = 1;
  strcpy(range->szHost, "127.0.0.1");
  strcpy(range->szUrlPath, "/part.bin");
  range->nPort = 9;
  range->nReadSize = 204800;
  range->llLength = range->llDone = static_cast<long long>(kBytes.size());
  std::vector<DownSegment*> ranges{range};
  EXPECT_TRUE(createlog(output.c_str(), ranges));
  closelog(ranges);
  delete range;
  return rvtest::ReadFileBytes(StringToWString(output + ".dat"));
}

}  // namespace

// Each row: the files of the target folder before the call, the one of them that is a link to a
// file outside instead (to an existing one, or to a missing one that an open would create), and
// the call. A row without a link shows the call doing its work with the same files: it succeeds,
// and `done` then holds the file's bytes.
TEST(EngineLinks, AFileOfTheTargetFolderThatIsALinkIsRefused) {
  using Files = std::vector<std::pair<std::string, std::string>>;
  const std::string log = CompleteLog();
  const Files wholeTemp = {{"part.bin.kv!", kBytes}};
  const Files completeOutput = {{"part.bin", kBytes}, {"part.bin.dat", log}};
  const struct {
    const char* name;
    int (*run)(const std::string& folder);
    Files files;
    const char* link;  // which of them is a link
    bool dangling;
    const char* done;
  } rows[] = {
      {"many files: the temporary file whole", ManyFiles, wholeTemp, nullptr, false, "part.bin"},
      {"many files: the final file a link", ManyFiles, {{"part.bin", ""}}, "part.bin", false, nullptr},
      {"many files: the temporary file a link", ManyFiles, wholeTemp, "part.bin.kv!", false, nullptr},
      {"many files: the temporary file a link to nothing", ManyFiles, wholeTemp, "part.bin.kv!", true, nullptr},
      {"a transfer: its temporary file whole", OneTransfer, wholeTemp, nullptr, false, "part.bin.kv!"},
      {"a transfer: its temporary file a link", OneTransfer, wholeTemp, "part.bin.kv!", false, nullptr},
      {"segmented: complete by its log", Segmented, completeOutput, nullptr, false, "part.bin"},
      {"segmented: the output file a link", Segmented, completeOutput, "part.bin", false, nullptr},
      {"segmented: the output file a link to nothing", Segmented, completeOutput, "part.bin", true, nullptr},
      {"segmented: the log a link", Segmented, completeOutput, "part.bin.dat", false, nullptr},
      {"segmented: the log a link to nothing", Segmented, completeOutput, "part.bin.dat", true, nullptr},
  };
  int n = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::wstring base = rvtest::FreshDir("engine_links_" + std::to_string(n++));
    std::wstring dir = base + L"\\target", folder = dir + L"\\", outside = base + L"\\outside";
    ASSERT_TRUE(CreateDirectoryW(dir.c_str(), nullptr) && CreateDirectoryW(outside.c_str(), nullptr));
    ASSERT_TRUE(rvtest::WriteFileBytes(outside + L"\\keep.bin", kKeep));
    std::vector<std::wstring> names;  // what the folder shows
    for (const auto& file : row.files) {
      bool linked = row.link && file.first == row.link;
      ASSERT_TRUE(linked || rvtest::WriteFileBytes(folder + StringToWString(file.first), file.second));
      if (!linked || !row.dangling) names.push_back(StringToWString(file.first));  // a link to nothing hides
    }
    std::unique_ptr<helperstest::ScopedFileLink> link;
    if (row.link) {
      // A link to nothing is made while its file exists (Wine shows none before), then the file goes.
      std::wstring target = outside + (row.dangling ? L"\\made.bin" : L"\\keep.bin");
      ASSERT_TRUE(!row.dangling || rvtest::WriteFileBytes(target, ""));
      link.reset(new helperstest::ScopedFileLink(folder + StringToWString(row.link), target));
      ASSERT_TRUE(link->made());
      ASSERT_TRUE(!row.dangling || DeleteFileW(target.c_str()));
    }

    EXPECT_EQ(row.done ? 1 : 0, row.run(WStringToString(folder)));

    EXPECT_EQ(std::vector<std::wstring>{L"keep.bin"}, helperstest::ListNames(outside));
    EXPECT_EQ(kKeep, rvtest::ReadFileBytes(outside + L"\\keep.bin"));
    if (row.done) {
      EXPECT_EQ(kBytes, rvtest::ReadFileBytes(folder + StringToWString(row.done)));
    } else {
      // Refused before anything was made, moved or deleted in the folder either.
      std::vector<std::wstring> left = helperstest::ListNames(dir);
      std::sort(left.begin(), left.end());
      std::sort(names.begin(), names.end());
      EXPECT_EQ(names, left);
    }
  }
}
