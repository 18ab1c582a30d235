// The main window's commands driven on the test product: close with its question, Alt+F4,
// minimize, the agree box, the agreement dialog and the folder dialog.
#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>
#include <winioctl.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/Config.h"
#include "event_service.h"
#include "gui_driver.h"
#include "remote_windows.h"
#include "resource.h"
#include "test_product.h"

namespace {

using namespace rvdrive;

class ProductCommands : public ::testing::Test {
protected:
  void SetUp() override {
    SetEventMode("normal");
    ClearEvents();
    ASSERT_TRUE(product.Start());
    main = product.WaitMainWindow();
    ASSERT_TRUE(main);
    frame = GetParent(main) ? GetParent(main) : GetWindow(main, GW_OWNER);
    ASSERT_TRUE(WaitEvents(1));  // the start report: the window takes commands now
  }
  // The one visible pop-up that appears next (message box, folder dialog, agreement dialog).
  HWND WaitPopup(DWORD ms = 10000) { return product.WaitPopup(ms); }
  bool Alive() { return product.WaitExit(0) == STILL_ACTIVE; }
  HWND Item(int id) const { return GetDlgItem(main, id); }

  Product product;
  HWND main = nullptr, frame = nullptr;
};

TEST_F(ProductCommands, CloseThenCancelChangesNothing) {
  ASSERT_TRUE(Click(main, IDC_CLOSE));
  HWND box = WaitPopup();
  ASSERT_TRUE(box);
  EXPECT_TRUE(GetDlgItem(box, 1021) && GetDlgItem(box, 1031)) << "the skinned box";
  // Placed on the frame: centred across it, 50 pixels below its middle.
  RECT b = uitest::ScreenRect(box), f = uitest::ScreenRect(frame);
  EXPECT_EQ(f.left + ((f.right - f.left) - (b.right - b.left)) / 2, b.left);
  EXPECT_EQ(f.top + ((f.bottom - f.top) - (b.bottom - b.top)) / 2 + 50, b.top);
  ASSERT_TRUE(Click(box, 1031));
  EXPECT_TRUE(WaitFor([&] { return !IsWindow(box) || !IsWindowVisible(box); }));
  Sleep(300);
  EXPECT_TRUE(Alive());
  EXPECT_TRUE(IsWindowVisible(main));
  EXPECT_TRUE(IsWindowVisible(Item(IDC_INSTALL)));
  EXPECT_EQ(1u, Events().size()) << "no quit report";
}

TEST_F(ProductCommands, CloseThenConfirmEndsWithCodeZeroAndWritesNoStatus) {
  wchar_t windows[MAX_PATH];
  GetWindowsDirectoryW(windows, MAX_PATH);
  std::wstring winIni = std::wstring(windows) + L"\\win.ini";
  WritePrivateProfileStringW(L"Quit", nullptr, nullptr, winIni.c_str());
  ASSERT_TRUE(Click(main, IDC_CLOSE));
  HWND box = WaitPopup();
  ASSERT_TRUE(box);
  ASSERT_TRUE(Click(box, 1021));
  EXPECT_EQ(0u, product.WaitExit(20000));
  wchar_t value[64] = L"";
  GetPrivateProfileStringW(L"Quit", L"Version", L"<none>", value, 64, winIni.c_str());
  EXPECT_STREQ(L"<none>", value) << "the still empty status path reached no file";
  // The report thread was started, but the process did not wait for it: only when it went
  // out in time does it arrive, and then as the quit report.
  for (const Json::Value& e : Events()) {
    const std::string id = BodyOf(e)["EventID"].asString();
    if (id != "DL_LaunchDLer") {
      EXPECT_EQ("DL_Quit", id);
    }
  }
}

TEST_F(ProductCommands, AltF4IsIgnored) {
  RECT m = uitest::ScreenRect(main);
  // A click on the logo (no control there) makes the window the active one.
  ASSERT_TRUE(uitest::Xdo("mousemove " + std::to_string(m.left + 270) + " " + std::to_string(m.top + 580) + " click 1"));
  Sleep(300);
  ASSERT_TRUE(uitest::Xdo("key alt+F4"));
  Sleep(1000);
  EXPECT_TRUE(Alive());
  EXPECT_TRUE(IsWindowVisible(main));
  EXPECT_TRUE(IsWindowVisible(frame));
  // The system close the keyboard sends, straight to the window, is ignored too.
  PostMessageW(main, WM_SYSCOMMAND, SC_CLOSE, 0);
  Sleep(500);
  EXPECT_TRUE(Alive());
  EXPECT_TRUE(IsWindowVisible(main));
}

TEST_F(ProductCommands, MinimizeMinimizesTheFrame) {
  ASSERT_TRUE(Click(main, IDC_MINIMIZE));
  EXPECT_TRUE(WaitFor([&] { return IsIconic(frame) != FALSE; }, 5000));
  EXPECT_TRUE(IsWindowEnabled(Item(IDC_MINIMIZE)));
  EXPECT_TRUE(Alive());
}

TEST_F(ProductCommands, AgreeBoxTogglesInstallInTheSetUpPhase) {
  HWND box = Item(IDC_AGREE_CHECK), install = Item(IDC_INSTALL);
  const struct { LRESULT ticked; BOOL installEnabled; } steps[] = {{0, FALSE}, {1, TRUE}, {0, FALSE}};
  for (const auto& step : steps) {
    ASSERT_TRUE(Click(main, IDC_AGREE_CHECK));
    EXPECT_TRUE(WaitFor([&] { return SendMessageW(box, BM_GETSTATE, 0, 0) == step.ticked; }, 5000));
    EXPECT_EQ(step.installEnabled, IsWindowEnabled(install));
    for (int id : {IDC_PLAY, IDC_CONTINUE, IDC_PAUSE}) EXPECT_FALSE(IsWindowVisible(Item(id))) << id;
  }
  // The double-click notification of an owner-drawn button is no second click.
  PostMessageW(main, WM_COMMAND, MAKEWPARAM(IDC_AGREE_CHECK, BN_DOUBLECLICKED), reinterpret_cast<LPARAM>(box));
  ASSERT_TRUE(Click(main, IDC_AGREE_CHECK));
  EXPECT_TRUE(WaitFor([&] { return SendMessageW(box, BM_GETSTATE, 0, 0) == 1; }, 5000));
  Sleep(300);
  EXPECT_EQ(1, SendMessageW(box, BM_GETSTATE, 0, 0));
  EXPECT_TRUE(IsWindowEnabled(install));
}

TEST_F(ProductCommands, AgreementDialogAtItsPlaceHiddenOnlyByItsButton) {
  HWND link = Item(IDC_AGREEMENT);
  ASSERT_TRUE(PostMessageW(main, WM_COMMAND, MAKEWPARAM(IDC_AGREEMENT, BN_CLICKED), reinterpret_cast<LPARAM>(link)));
  HWND dlg = WaitPopup();
  ASSERT_TRUE(dlg);
  EXPECT_EQ((RECT{650, 300, 650 + 706, 300 + 414}), uitest::ScreenRect(dlg));
  RECT button = uitest::ScreenRect(GetDlgItem(dlg, IDC_AGREE_HIDE));
  EXPECT_EQ((RECT{0, 0, 173, 75}), (RECT{0, 0, button.right - button.left, button.bottom - button.top}));
  Sleep(300);
  uitest::Screenshot(std::string(std::getenv("RV_BUILD_DIR")) + "/app_agreement.png");
  // Enter and Escape typed into the dialog leave it open.
  ASSERT_TRUE(uitest::Xdo("mousemove 660 700 click 1"));
  Sleep(300);
  ASSERT_TRUE(uitest::Xdo("key Return Escape"));
  Sleep(800);
  EXPECT_TRUE(IsWindowVisible(dlg));
  ASSERT_TRUE(Click(dlg, IDC_AGREE_HIDE));
  EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(dlg); }, 5000));
  EXPECT_TRUE(IsWindow(dlg)) << "hidden, not destroyed";
  // Shown again: the same window.
  PostMessageW(main, WM_COMMAND, MAKEWPARAM(IDC_AGREEMENT, BN_CLICKED), reinterpret_cast<LPARAM>(link));
  EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(dlg) != FALSE; }, 5000));
}

// Defines drive P: of the prefix on a folder of the machine, as winecfg does, through Wine's
// mount manager (a bare dosdevices link would be missing from the shell's drive list); an empty
// path removes it. True when the manager took it.
struct MountmgrUnixDrive {  // the mount manager's request
  ULONG size, type, fsType;
  DWORD serial;
  ULONGLONG unixDev;
  WCHAR letter;
  USHORT mountPointOffset, deviceOffset, labelOffset;
};
const DWORD kDefineUnixDrive = CTL_CODE(0x6D, 32, METHOD_BUFFERED, FILE_READ_ACCESS | FILE_WRITE_ACCESS);

bool DefineDriveP(const std::string& unixPath) {
  std::vector<char> request(sizeof(MountmgrUnixDrive) + unixPath.size() + 1, '\0');
  auto* drive = reinterpret_cast<MountmgrUnixDrive*>(request.data());
  drive->size = static_cast<ULONG>(request.size());
  drive->type = DRIVE_FIXED;
  drive->letter = L'p';
  drive->mountPointOffset = unixPath.empty() ? 0 : sizeof(MountmgrUnixDrive);
  memcpy(request.data() + sizeof(MountmgrUnixDrive), unixPath.c_str(), unixPath.size());
  HANDLE manager = CreateFileW(L"\\\\.\\MountPointManager", GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (manager == INVALID_HANDLE_VALUE) return false;
  DWORD bytes = 0;
  BOOL ok = DeviceIoControl(manager, kDefineUnixDrive, request.data(), drive->size, nullptr, 0, &bytes, nullptr);
  CloseHandle(manager);
  return ok != FALSE;
}

// The folder dialog of the browse button: its edit box filled and OK, or cancelled. The field
// names drive P:, which the test maps to a folder of a tmpfs: the label then shows a figure other
// than C:'s, which it shows from the start.
class ProductBrowse : public ProductCommands {
protected:
  void SetUp() override {
    shm = "/dev/shm/rv-browse-" + std::to_string(GetCurrentProcessId());
    ASSERT_EQ(0, uitest::RunNative("mkdir -p '" + shm + "/Games'"));
    // P: comes after the window has picked its drive (the one with the most free space): on a
    // disk with less free than the tmpfs it would otherwise pick P: itself.
    ProductCommands::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(DefineDriveP(shm));
    std::wstring onP = PFreeSpace();
    ASSERT_NE(std::wstring(FreeSpaceText(L"C:\\")), onP) << "P: must not have C:'s free space";
    ASSERT_NE(TextOf(Item(IDC_FREE_SPACE)), onP) << "the label must not show P:'s figure before the browse";
  }
  void TearDown() override {
    DefineDriveP("");
    uitest::RunNative("rm -rf '" + shm + "'");
  }

  static std::wstring PFreeSpace() { return std::wstring(FreeSpaceText(L"P:\\")); }
  HWND OpenBrowse(const std::wstring& fieldText) {
    SendMessageW(Item(IDC_INSTALL_PATH), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(fieldText.c_str()));
    if (!Click(main, IDC_BROWSE2)) return nullptr;
    return WaitPopup();
  }
  // The label shows the free space of P: (read again: the figure is whole gigabytes).
  void ExpectPFreeSpace() {
    EXPECT_TRUE(WaitFor([&] { return TextOf(Item(IDC_FREE_SPACE)) == PFreeSpace(); }, 5000))
        << testing::PrintToString(TextOf(Item(IDC_FREE_SPACE))) << " instead of " << testing::PrintToString(PFreeSpace());
  }

  std::string shm;
};

// The dialog opens at the field's folder (the callback selects it), and OK takes the selection.
// (Wine's dialog has the edit box but takes the tree's selection on OK, not the box's text.)
TEST_F(ProductBrowse, AChosenFolderFillsTheFieldWithATrailingBackslash) {
  HWND dlg = OpenBrowse(L"P:\\Games");
  ASSERT_TRUE(dlg);
  EXPECT_TRUE(FindWindowExW(dlg, nullptr, L"Edit", nullptr)) << "the dialog's edit box";
  ASSERT_TRUE(Click(dlg, IDOK));
  EXPECT_TRUE(WaitFor([&] { return TextOf(Item(IDC_INSTALL_PATH)) == L"P:\\Games\\"; }, 10000))
      << testing::PrintToString(TextOf(Item(IDC_INSTALL_PATH)));
  ExpectPFreeSpace();
}

TEST_F(ProductBrowse, CancelledKeepsTheFieldAndShowsItsDrivesFreeSpace) {
  HWND dlg = OpenBrowse(L"P:\\Program Files\\x");
  ASSERT_TRUE(dlg);
  ASSERT_TRUE(Click(dlg, IDCANCEL));
  EXPECT_TRUE(WaitFor([&] { return !IsWindow(dlg); }, 10000));
  ExpectPFreeSpace();
  EXPECT_EQ(L"P:\\Program Files\\x", TextOf(Item(IDC_INSTALL_PATH)));
}

// Install refuses a folder in which the engine could not name the files of the attempt, and opens
// the folder dialog instead of a start that would fail with no message: a folder too long (the
// longest path, "<folder>\\tmp_download\\checkdownloadlist.dat.kv!", fits 259 characters only up
// to a folder of 220), or one whose text the ANSI code page (936 here) does not keep, which the
// engine would take for another folder.
TEST_F(ProductBrowse, InstallOpensTheFolderDialogForAFolderTheEngineCannotName) {
  if (GetDriveFreeGB(L"C:\\") < 15) GTEST_SKIP() << "C: has less than 15 GB free: Install would refuse it for that";
  const struct {
    const char* name;
    std::wstring folder;
  } cases[] = {
      {"221 characters", L"C:\\" + std::wstring(218, L'L')},
      {"233 characters", L"C:\\" + std::wstring(230, L'L')},
      {"korean letters", L"C:\\\uAC8C\uC784"},
      {"best-fit look-alike", L"C:\\Lumora\u00B2"},
      {"second byte 0x5C", L"C:\\Lumora\u4E57"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring& folder = c.folder;
    // What a start would make, gone from an earlier run of the test.
    DeleteFileW((folder + L"\\tmp_download\\downinfo.ini").c_str());
    RemoveDirectoryW((folder + L"\\tmp_download").c_str());
    RemoveDirectoryW(folder.c_str());
    SendMessageW(Item(IDC_INSTALL_PATH), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(folder.c_str()));
    ASSERT_TRUE(Click(main, IDC_INSTALL));
    HWND dlg = WaitPopup();
    ASSERT_TRUE(dlg) << "the folder dialog";
    EXPECT_TRUE(IsWindowVisible(Item(IDC_INSTALL))) << "no start";
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(folder.c_str())) << "no folder made";
    ASSERT_TRUE(Click(dlg, IDCANCEL));
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(dlg); }, 10000));
  }
}

}  // namespace
