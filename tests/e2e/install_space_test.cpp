// The install drive that fills up while the game downloads: a Wine drive on a tmpfs of its own
// (tests/e2e/filling_drive.py) that shows 16 GiB free at Install and is then shrunk under the
// running transfer (so that the rest of the download no longer fits, or nothing more fits at
// all) or under the running extraction.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ExtractionOutcome.h"
#include "archive/FolderPath.h"
#include "archive/Rv7z.h"
#include "driver_text.h"
#include "event_service.h"
#include "gui_driver.h"
#include "helpers/StringConv.h"
#include "install_checks.h"
#include "installer.h"
#include "package_manifest.h"
#include "remote_windows.h"
#include "resource.h"
#include "test_cdn.h"

namespace {

using namespace rvdrive;

const wchar_t kSpaceWarning[] = L"请您预留15G存储空间用以安装《Lumora》。\r\n该磁盘存储空间不足，\r\n请选择其他磁盘.";

const wchar_t kFolderName[] = L"Lumora 游戏";  // the install folder on the drive

std::wstring Ascii(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// The bytes of the archive in the temporary folder so far (the engine's temporary copy).
long long ArchiveBytes(const std::wstring& folder) {
  long long most = 0;
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((folder + L"\\tmp_download\\lumora.7z*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return 0;
  do {
    std::wstring name = fd.cFileName;
    if (name.size() > 4 && name.compare(name.size() - 4, 4, L".dat") == 0) continue;  // its resume log
    long long size = (static_cast<long long>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
    if (size > most) most = size;
  } while (FindNextFileW(h, &fd));
  FindClose(h);
  return most;
}

class FillingDrive : public ::testing::Test {
protected:
  void SetUp() override {
    drive = Env("RV_FILLING_DRIVE");
    driveDir = Env("RV_FILLING_DRIVE_DIR");
    if (drive.empty() || driveDir.empty())
      GTEST_SKIP() << "needs the drive that tests/e2e/filling_drive.py mounts: run the ctest entry e2e_install_space";
    SetEventMode("normal");
    ASSERT_EQ(0, Cdn("restore")) << "the CDN is not reachable";
    ASSERT_FALSE(Package().installed.empty()) << "no package";
    ClearSharedState();
    ClearEvents();
    // An empty drive with room for 16 GiB: Install accepts it.
    ASSERT_EQ(0, uitest::RunNative("rm -rf '" + driveDir + "'/* && mount -o remount,size=16g '" + driveDir + "'"));
    folder = Ascii(drive) + L"\\" + kFolderName;
    mark = LogMark();
  }
  void TearDown() override {
    if (drive.empty()) return;
    Cdn("restore");
    uitest::RunNative("mount -o remount,size=16g,nr_inodes=1m '" + driveDir + "'");
  }

  // A shell command that shrinks the drive to what it holds now plus room bytes (tmpfs never
  // below what it holds: a write between the measure and the remount makes it try again).
  std::string ShrinkCommand(long long room) const {
    return "(for i in $(seq 30); do used=$(df -B1 --output=used '" + driveDir +
           "' | tail -1); mount -o remount,size=$((used + " + std::to_string(room) + ")) '" + driveDir +
           "' && exit 0; sleep 0.1; done; exit 1)";
  }
  bool LeaveRoom(long long room) { return uitest::RunNative(ShrinkCommand(room)) == 0; }
  // Leaves the drive no room for one more file or folder, whatever its free bytes: the tmpfs's
  // file entries (inodes) limited to those in use (again when a write came in between).
  bool TakeEveryFileEntry() {
    return uitest::RunNative("(for i in $(seq 30); do used=$(df --output=iused '" + driveDir +
                             "' | tail -1); mount -o remount,nr_inodes=$((used)) '" + driveDir +
                             "' && exit 0; sleep 0.1; done; exit 1)") == 0;
  }

  // Shrinks the drive as soon as the extraction has made its first folder in the install folder
  // (a native watcher in the background, so that it reacts within milliseconds; it gives up
  // after two minutes).
  bool ShrinkWhenTheExtractionStarts(long long room) {
    std::string test;
    for (const PackageFile& f : Package().installed) {
      size_t slash = f.rel.find(L'\\');
      if (slash == std::wstring::npos) continue;
      test += (test.empty() ? "[ -e '" : " ] || [ -e '") + driveDir + "/" + WStringToUtf8(kFolderName) + "/" +
              WStringToUtf8(f.rel.substr(0, slash)) + "'";
    }
    if (test.empty()) return false;
    test += " ]";
    return uitest::RunNative("(for i in $(seq 6000); do if " + test + "; then " + ShrinkCommand(room) +
                             "; exit; fi; sleep 0.02; done) >/dev/null 2>&1 &") == 0;
  }

  // The product slowed down by the CDN, Install on the drive, and the archive partly in.
  void StartInstall(Installer& in) {
    ASSERT_EQ(0, Cdn("throttle main 2m"));
    ASSERT_TRUE(in.Start()) << "the product did not show its window";
    ASSERT_TRUE(WaitEvents(1)) << "no start report";
    in.SetFolder(folder);
    ASSERT_TRUE(in.Click(IDC_INSTALL));
    ASSERT_TRUE(in.WaitDownloading()) << "Install did not start on a drive with 16 GiB free";
    ASSERT_TRUE(WaitFor([&] { return in.DoneMB() >= 2; }, 60000)) << testing::PrintToString(in.Text(IDC_AMOUNT));
  }

  // The free-space warning: one system box on the main window, closed with OK.
  void ExpectOneWarningThenOk(Installer& in) {
    HWND box = in.WaitPopup(30000);
    ASSERT_TRUE(box) << "no free-space box";
    EXPECT_EQ(L"提示", TextOf(box));
    EXPECT_TRUE(HasChildText(box, kSpaceWarning));
    EXPECT_EQ(in.main, GetWindow(box, GW_OWNER));
    EXPECT_EQ(1u, in.product.Popups().size());
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitFor([&] { return in.product.Popups().empty(); }));
  }

  // The set-up button again: Install shown and enabled, Pause and the spinner gone.
  void ExpectInstallOffered(Installer& in) {
    ASSERT_TRUE(in.WaitInstallOffered(10000));
    EXPECT_TRUE(in.Enabled(IDC_INSTALL));
    for (int id : {IDC_PAUSE, IDC_CONTINUE, IDC_PLAY, IDC_SPINNER, IDC_VERIFY_LABEL}) EXPECT_FALSE(in.Visible(id)) << id;
  }

  // Longer than two sample periods of a transfer: a transfer still running would have sent
  // samples, and each that still finds too little space would open a box. The archive's copy
  // stays as it was (nothing is written into the full drive any more), and no box comes.
  void ExpectStoppedAndQuiet(Installer& in) {
    long long before = ArchiveBytes(folder);
    EXPECT_GT(before, 0) << "the archive's temporary copy is gone";
    int boxes = 0;
    DWORD end = GetTickCount() + 12000;
    while (GetTickCount() < end) {
      for (HWND box : in.product.Popups()) {
        ++boxes;
        PostMessageW(box, WM_COMMAND, IDOK, 0);
      }
      Sleep(200);
    }
    EXPECT_EQ(0, boxes) << "the free-space box came again";
    EXPECT_EQ(before, ArchiveBytes(folder)) << "the archive transfer went on";
    EXPECT_TRUE(in.Visible(IDC_INSTALL));
    std::vector<std::string> ids = EventIds();
    EXPECT_EQ(0, Count(ids, "DL_Ready2Play"));
    EXPECT_EQ(0, Count(ids, "DL_Md5Check"));
  }

  // Install, then the drive shrinks under the running archive transfer to room bytes more than
  // it holds: one box, Install offered, the transfer stopped, nothing more.
  void ShrinkUnderTheTransfer(Installer& in, long long room) {
    StartInstall(in);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(LeaveRoom(room));
    ExpectOneWarningThenOk(in);
    if (HasFatalFailure()) return;
    ExpectInstallOffered(in);
    ExpectStoppedAndQuiet(in);
  }

  // The user makes room and clicks Install again: the archive resumes from its copy and the
  // installation completes.
  void MakeRoomAndInstall(Installer& in, long long kept) {
    ASSERT_EQ(0, uitest::RunNative("mount -o remount,size=16g '" + driveDir + "'"));
    ASSERT_EQ(0, Cdn("throttle main"));
    size_t again = LogMark();
    ASSERT_TRUE(in.Click(IDC_INSTALL));
    ASSERT_TRUE(in.WaitReady()) << "status: " << testing::PrintToString(in.Text(IDC_STATUS));
    ASSERT_TRUE(WaitFor([&] { return Count(EventIds(), "DL_Ready2Play") == 1; }, 30000));
    ASSERT_TRUE(WaitFor([&] { return GetFileAttributesW((folder + L"\\tmp_download").c_str()) == INVALID_FILE_ATTRIBUTES; }, 30000));
    ExpectInstalledTree(folder);
    ExpectUninstallList(folder);
    std::vector<Fetch> archive = FetchesOf(again, "/" + Package().archiveUrl);
    ASSERT_FALSE(archive.empty());
    EXPECT_NE(std::string::npos, archive[0].range.find("bytes=" + std::to_string(kept) + "-"))
        << "the archive was not resumed from its copy of " << kept << " bytes: " << archive[0].range;
    ExpectSignedReports();
  }

  std::string drive, driveDir;
  std::wstring folder;
  size_t mark = 0;
};

// Room left for the rest of the download, but less than a gigabyte: the rest "does not fit"
// by the guard's whole-gigabyte measure, and nothing fails to write.
TEST_F(FillingDrive, SpaceRunningOutDuringTheDownloadShowsTheBoxOnce) {
  Installer in;
  ShrinkUnderTheTransfer(in, 300ll << 20);
  if (HasFatalFailure()) return;
  EXPECT_EQ(0u, ErrorTypes().size()) << "the stop is no error";
  MakeRoomAndInstall(in, ArchiveBytes(folder));
}

// Writes fail: the drive takes only what the transfer writes in an eighth of a second more than
// it holds (with no room at all, every write between the measure and the remount would make the
// remount fail, and on a loaded machine there is always one). The transfer's next writes fail
// (or, rarely, a sample comes first); the restart from the fallback source sends its first
// sample, which finds too little space: the box, the transfer stopped, and what came before the
// drive filled stays for the next attempt.
TEST_F(FillingDrive, ADriveThatIsReallyFullGivesTheBoxAndLosesNothing) {
  Installer in;
  ShrinkUnderTheTransfer(in, 256 << 10);
  if (HasFatalFailure()) return;
  long long kept = ArchiveBytes(folder);
  EXPECT_GT(kept, 2ll << 20) << "what came before the drive filled is lost";
  // A write that failed is a failed transfer of the main source: reported once, then the one
  // restart from the fallback source meets the box and stops.
  std::vector<std::string> errors = ErrorTypes();
  EXPECT_TRUE(errors.empty() || errors == (std::vector<std::string>{"11", "23"})) << testing::PrintToString(errors);
  MakeRoomAndInstall(in, kept);
}


// The drive fills up during the extraction (every part present beforehand, so that no transfer
// runs beside it and no sample can warn first): the archive passed its check and is kept, the
// box asks for room, and the paused look offers Continue, which extracts it without fetching
// it again once there is room.
TEST_F(FillingDrive, ADriveThatFillsDuringTheExtractionKeepsTheArchive) {
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  for (const auto& p : Package().parts)
    ASSERT_TRUE(CopyFileW(ServedPath(p["url"].asString()).c_str(), (folder + L"\\" + Ascii(p["name"].asString())).c_str(), FALSE));
  ASSERT_TRUE(ShrinkWhenTheExtractionStarts(4ll << 20));
  Installer in;
  ASSERT_TRUE(in.Start()) << "the product did not show its window";
  ASSERT_TRUE(WaitEvents(1)) << "no start report";
  in.SetFolder(folder);
  ASSERT_TRUE(in.Click(IDC_INSTALL));
  ASSERT_TRUE(in.WaitDownloading());
  ExpectOneWarningThenOk(in);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(in.WaitPaused(10000));
  EXPECT_TRUE(in.Enabled(IDC_CONTINUE));
  Sleep(3000);  // no restart, no second box
  EXPECT_TRUE(in.product.Popups().empty());
  EXPECT_TRUE(in.Visible(IDC_CONTINUE));
  EXPECT_EQ(Package().archiveSize, ArchiveBytes(folder)) << "the checked archive is gone";
  EXPECT_EQ(0u, ErrorTypes().size()) << "a full drive is no broken archive";
  EXPECT_EQ(0, Count(EventIds(), "DL_Ready2Play"));
  EXPECT_EQ(1u, FetchesOf(mark, "/" + Package().archiveUrl).size());

  ASSERT_EQ(0, uitest::RunNative("mount -o remount,size=16g '" + driveDir + "'"));
  size_t again = LogMark();
  ASSERT_TRUE(in.Click(IDC_CONTINUE));
  ASSERT_TRUE(in.WaitReady()) << "status: " << testing::PrintToString(in.Text(IDC_STATUS));
  ASSERT_TRUE(WaitFor([&] { return GetFileAttributesW((folder + L"\\tmp_download").c_str()) == INVALID_FILE_ATTRIBUTES; }, 30000));
  ExpectInstalledTree(folder);
  long long fetched = 0;
  for (const Fetch& f : FetchesOf(again, "/" + Package().archiveUrl)) fetched += f.bytes;
  EXPECT_EQ(0, fetched) << "the archive was fetched again";
}

// A folder the drive has no room for: the creation's own error (the drive is full) is what the
// extraction judges by, so the box asks for room; a look at the missing folder after the failed
// creation would say "not found" instead, a target in the way ("41" and a pause).
TEST_F(FillingDrive, AFolderTheFullDriveCannotTakeFailsAsAFullDrive) {
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  ASSERT_TRUE(TakeEveryFileEntry());
  const struct {
    const char* name;
    std::wstring path;
  } cases[] = {
      {"a folder in the install folder", folder + L"\\游戏"},
      {"two levels, neither there", folder + L"\\a\\b"},
  };
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_FALSE(CreateFolderPath(c.path)) << c.name;
    EXPECT_EQ(static_cast<DWORD>(ERROR_DISK_FULL), GetLastError()) << c.name;
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(c.path.c_str())) << c.name;
  }
  // The extraction into an install folder still to be made.
  Rv7zFailure cause = Rv7zFailure::kNone;
  EXPECT_NE(0, rv7zWithCause(WStringToString(folder + L"\\new").c_str(),
                             WStringToString(ServedPath(Package().archiveUrl)).c_str(), nullptr, &cause));
  EXPECT_EQ(Rv7zFailure::kDriveFull, cause);
  EXPECT_EQ(ExtractionOutcome::kDriveFull, OutcomeOfFailedExtraction(cause));
}

}  // namespace
