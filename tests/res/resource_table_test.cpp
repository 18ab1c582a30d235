// The product's resources: every one the program loads is there by type and id, every picture
// decodes to its size, the spinner has its frames, the dialogs their controls, the page its parts.
#include <winsock2.h>
#include <windows.h>
#include <objidl.h>
#include <shlwapi.h>
#include <gdiplus.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resource.h"
#include "test_paths.h"

namespace {

// The suite loads the built program once as data and shares the handle with every test. GDI+ is
// started before any decoding and shut down after the module is freed.
class ResourceTable : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    Gdiplus::GdiplusStartupInput in;
    Gdiplus::GdiplusStartup(&token, &in, nullptr);
    // These flags map the file only for its resources, so none of its code runs and its
    // architecture need not match the test's.
    module = LoadLibraryExW(rvtest::BuildPath("RavelinDownloader.exe").c_str(), nullptr,
                            LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  }
  static void TearDownTestSuite() {
    if (module) FreeLibrary(module);
    Gdiplus::GdiplusShutdown(token);
  }
  // Each test stops here with a message when the program was not built, instead of calling
  // resource functions on a null module.
  void SetUp() override { ASSERT_NE(nullptr, module) << "RavelinDownloader.exe not built"; }

  // The bytes are copied out of the mapped resource. It is empty when no resource of that type and
  // id exists, which callers treat as missing.
  static std::string Bytes(LPCWSTR type, UINT id) {
    HRSRC r = FindResourceW(module, MAKEINTRESOURCEW(id), type);
    if (!r) return {};
    const char* p = static_cast<const char*>(LockResource(LoadResource(module, r)));
    return std::string(p, SizeofResource(module, r));
  }
  // It gives null when the stream cannot be made or GDI+ reports any status other than Ok, so
  // callers check only for null.
  static Gdiplus::Bitmap* Decode(const std::string& bytes) {
    IStream* s = SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()));
    if (!s) return nullptr;
    Gdiplus::Bitmap* b = Gdiplus::Bitmap::FromStream(s);
    s->Release();
    if (b && b->GetLastStatus() != Gdiplus::Ok) { delete b; b = nullptr; }
    return b;
  }

  static ULONG_PTR token;
  static HMODULE module;
};
ULONG_PTR ResourceTable::token = 0;
HMODULE ResourceTable::module = nullptr;

struct Picture { UINT id; UINT w, h; };
// Each entry is a resource id with its expected width and height in pixels. The groups of three
// ids share one size.
const Picture kPictures[] = {
    {6038, 1024, 768}, {6039, 1145, 159}, {6079, 362, 194}, {6078, 185, 166}, {1068, 44, 58},
    {1069, 386, 17}, {1070, 393, 59}, {1067, 32, 32}, {6071, 380, 10}, {6072, 384, 14},
    {6068, 16, 16}, {6069, 16, 16},
    {6051, 170, 36}, {6054, 170, 36}, {6052, 170, 36},  // install
    {6043, 170, 36}, {6046, 170, 36}, {6044, 170, 36},  // continue
    {6063, 170, 36}, {6066, 170, 36}, {6064, 170, 36},  // play
    {6059, 32, 16}, {6062, 32, 16}, {6060, 32, 16},     // pause
    {1061, 120, 60}, {1063, 120, 60}, {1062, 120, 60},  // message box: quit
    {1064, 110, 60}, {1066, 110, 60}, {1065, 110, 60},  // message box: cancel
    {6055, 173, 75}, {6058, 173, 75}, {6056, 173, 75},  // agreement dialog: close
    {6042, 16, 16}, {6081, 16, 16}, {6080, 16, 16},     // close
    {6067, 19, 14}, {6082, 19, 14}, {6083, 19, 14},     // minimise
    {6047, 16, 14}, {6050, 16, 14}, {6048, 16, 14},     // browse
};

// ASSERT stops at the first id that is missing or fails to decode, and the stream names that id.
TEST_F(ResourceTable, EveryPngDecodesToItsSize) {
  for (const Picture& p : kPictures) {
    std::string bytes = Bytes(L"PNG", p.id);
    ASSERT_FALSE(bytes.empty()) << "PNG " << p.id;
    Gdiplus::Bitmap* b = Decode(bytes);
    ASSERT_NE(nullptr, b) << "PNG " << p.id;
    EXPECT_EQ(p.w, b->GetWidth()) << "PNG " << p.id;
    EXPECT_EQ(p.h, b->GetHeight()) << "PNG " << p.id;
    delete b;
  }
}

TEST_F(ResourceTable, BackgroundIsTranslucentAtTheEdgesAndNeverKeyBlackWhereOpaque) {
  Gdiplus::Bitmap* b = Decode(Bytes(L"PNG", 6038));
  ASSERT_NE(nullptr, b);
  Gdiplus::Rect all(0, 0, 1024, 768);
  Gdiplus::BitmapData data;
  // Locking in 32bppARGB gives one UINT32 per pixel with alpha in the top byte, whatever format
  // the PNG stores.
  ASSERT_EQ(Gdiplus::Ok, b->LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data));
  // Stride is in bytes, so dividing by 4 gives pixels per row. With a stride of 4096, pixel (3,2)
  // is element 2*1024+3.
  auto px = [&](int x, int y) { return static_cast<const UINT32*>(data.Scan0)[y * data.Stride / 4 + x]; };
  EXPECT_EQ(0u, px(0, 0) >> 24);                // soft edges fade out completely
  EXPECT_EQ(255u, px(600, 600) >> 24);          // the panel where the controls sit is opaque
  EXPECT_EQ(255u, px(320, 670) >> 24);          // and so is the console under it
  int keyBlack = 0;
  for (int y = 0; y < 768; ++y)
    for (int x = 0; x < 1024; ++x)
      if (px(x, y) == 0xFF000000u) ++keyBlack;  // opaque RGB(0,0,0) would vanish under the key
  EXPECT_EQ(0, keyBlack);
  b->UnlockBits(&data);
  delete b;

  Gdiplus::Bitmap* pop = Decode(Bytes(L"PNG", 6079));
  ASSERT_NE(nullptr, pop);
  // A format without alpha means every pixel is drawn fully opaque.
  EXPECT_FALSE(Gdiplus::IsAlphaPixelFormat(pop->GetPixelFormat()));  // opaque, as the box needs
  delete pop;
}

TEST_F(ResourceTable, SpinnerHasSixteenFramesOfAHundredMilliseconds) {
  Gdiplus::Bitmap* gif = Decode(Bytes(L"GIF", 6082));
  ASSERT_NE(nullptr, gif);
  EXPECT_EQ(37u, gif->GetWidth());
  EXPECT_EQ(37u, gif->GetHeight());
  // Frames are counted along the time dimension, which is the one animated GIFs use.
  EXPECT_EQ(16u, gif->GetFrameCount(&Gdiplus::FrameDimensionTime));
  UINT size = gif->GetPropertyItemSize(PropertyTagFrameDelay);
  // The item holds one 4-byte delay per frame: 16 frames give 64 bytes after the PropertyItem
  // header. Delays are in hundredths of a second, so 10 means 100 ms.
  ASSERT_EQ(sizeof(Gdiplus::PropertyItem) + 16 * 4, size);
  std::vector<char> buf(size);
  auto* item = reinterpret_cast<Gdiplus::PropertyItem*>(buf.data());
  ASSERT_EQ(Gdiplus::Ok, gif->GetPropertyItem(PropertyTagFrameDelay, size, item));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(10u, static_cast<UINT32*>(item->value)[i]) << "frame " << i;
  delete gif;
}

TEST_F(ResourceTable, IconHasTheSizesTheShellAsksFor) {
  HRSRC group = FindResourceW(module, MAKEINTRESOURCEW(IDI_APP), MAKEINTRESOURCEW(14) /* RT_GROUP_ICON */);
  ASSERT_NE(nullptr, group);
  auto* dir = static_cast<BYTE*>(LockResource(LoadResource(module, group)));
  for (int size : {16, 32, 48}) {
    // For each size, the directory lookup picks the RT_ICON entry that fits best, and that entry
    // is then loaded and measured.
    int id = LookupIconIdFromDirectoryEx(dir, TRUE, size, size, LR_DEFAULTCOLOR);
    HRSRC r = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(3) /* RT_ICON */);
    ASSERT_NE(nullptr, r) << size;
    HICON icon = CreateIconFromResourceEx(static_cast<BYTE*>(LockResource(LoadResource(module, r))),
                                          SizeofResource(module, r), TRUE, 0x00030000, size, size, 0);
    ASSERT_NE(nullptr, icon) << size;
    ICONINFO info;
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP bm;
    // Only the width is compared, because a mask-only icon's bitmap stacks two masks and doubles
    // the height.
    GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bm, &bm);
    EXPECT_EQ(size, bm.bmWidth);
    // GetIconInfo hands back new bitmaps, which the caller must delete along with the icon.
    if (info.hbmColor) DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);
  }
}

TEST_F(ResourceTable, WebAssetsAreTheLibrariesAndTheChinesePage) {
  std::string jq = Bytes(L"JS", IDR_JQUERY);
  EXPECT_NE(std::string::npos, jq.find("jQuery JavaScript Library v1.7.2"));
  EXPECT_EQ(std::string::npos, jq.find("module.exports"));  // the browser library, not node's wrapper
  EXPECT_NE(std::string::npos, Bytes(L"JS", IDR_NICESCROLL).find("niceScroll"));
  EXPECT_NE(std::string::npos, Bytes(L"CSS", IDR_STYLE_CSS).find("pop.png"));

  std::string page = Bytes(L"JS", IDR_AGREEMENT);
  ASSERT_FALSE(page.empty());
  // MB_ERR_INVALID_CHARS makes the count 0 on any invalid sequence, so a positive count proves the
  // page is UTF-8. The second call only fills the buffer.
  int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, page.data(), static_cast<int>(page.size()), nullptr, 0);
  ASSERT_GT(n, 0) << "agreement.html is not UTF-8";
  std::wstring text(n, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, page.data(), static_cast<int>(page.size()), &text[0], n);
  for (const wchar_t* part : {L"charset=\"utf-8\"", L"《游戏管理协议》", L"style.css", L"jquery.min.js", L"jquery.nicescroll.js"})
    EXPECT_NE(std::wstring::npos, text.find(part)) << part;

  EXPECT_FALSE(Bytes(L"INI", IDR_CONFIG_INI).empty());
}

TEST_F(ResourceTable, TrustedAuthoritiesAreThoseOfDebiansPackage) {
  // The bundle the build made from the ca-certificates package's own certificates (its version
  // is in res/cabundle.version), not the build machine's store.
  std::string made = rvtest::ReadFileBytes(rvtest::BuildPath("res/cabundle.crt"));
  ASSERT_NE(std::string::npos, made.find("-----BEGIN CERTIFICATE-----"));
  // The embedded bundle must match the build's file byte for byte.
  EXPECT_TRUE(Bytes(L"CRT", IDR_CA_BUNDLE) == made) << "the embedded bundle differs from res/cabundle.crt";
}

TEST_F(ResourceTable, ManifestIsForThe32BitProgram) {
  // What ships is the i686 build, whatever target the tests run on: its manifest names x86 for
  // the program and for the Common Controls it asks for.
  std::string manifest = Bytes(RT_MANIFEST, 1);
  ASSERT_NE(std::string::npos, manifest.find("Microsoft.Windows.Common-Controls"));
  const std::string x86 = "processorArchitecture=\"x86\"";
  size_t named = 0;
  // The count rises once per occurrence. Each occurrence must read x86, and there must be exactly
  // two: the program's and the Common Controls dependency.
  for (size_t at = manifest.find("processorArchitecture="); at != std::string::npos;
       at = manifest.find("processorArchitecture=", at + 1), ++named)
    EXPECT_EQ(x86, manifest.substr(at, x86.size()));
  EXPECT_EQ(2u, named);
}

// It returns FALSE for every message, so the dialog manager's default handling applies and
// templates can be created without the program's code.
INT_PTR CALLBACK NoDialogProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// The template header of a DIALOGEX: style, extended style and size in dialog units.
struct TemplateHeader { WORD ver, sig; DWORD help, exStyle, style; WORD items; short x, y, cx, cy; };

TEST_F(ResourceTable, DialogTemplatesCarryTheirControls) {
  struct Ctl { int id; const wchar_t* cls; bool visible; };
  struct Dlg { UINT id; short cx, cy; DWORD style; DWORD exStyle; std::vector<Ctl> controls; } dialogs[] = {
      {IDD_MAIN, 577, 286, WS_POPUP | WS_VISIBLE, WS_EX_APPWINDOW,
       {{1007, L"Button", true}, {1006, L"Button", true}, {1021, L"Button", false}, {1022, L"Button", false},
        {1023, L"Button", false}, {1024, L"Button", false}, {1027, L"Button", true}, {1025, L"Button", true},
        {1028, L"Button", true}, {1029, L"Button", true}, {1040, L"Button", true}, {1008, L"Button", true},
        {1034, L"Static", true}, {1042, L"Button", false}, {1043, L"Button", true}, {1044, L"Static", true},
        {1045, L"Static", true}, {1046, L"Static", true}, {1048, L"Edit", true}, {1047, L"Edit", false},
        {1049, L"Static", true}, {1052, L"Static", true}, {1038, L"Static", true}, {1039, L"Static", true},
        {1050, L"Static", true}, {1051, L"Static", true}, {6082, L"Static", true}, {1060, L"Static", true},
        {1026, L"Static", false}}},
      {IDD_AGREEMENT, 704, 413, WS_POPUP | WS_SYSMENU, 0,
       {{1007, L"Button", true}, {1004, L"Button", false}, {1005, L"Static", false}, {1006, L"Static", false}}},
      {IDD_FRAME, 222, 115, WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, {}},
      {IDD_MESSAGEBOX, 241, 126, WS_POPUP, 0, {{1021, L"Button", true}, {1031, L"Button", true}, {1033, L"Button", true}}},
  };
  for (const Dlg& d : dialogs) {
    HRSRC r = FindResourceW(module, MAKEINTRESOURCEW(d.id), MAKEINTRESOURCEW(5) /* RT_DIALOG */);
    ASSERT_NE(nullptr, r) << "dialog " << d.id;
    // Only the fixed header is read through this struct. Controls are checked on the created
    // window, not parsed from the template.
    auto* t = static_cast<const TemplateHeader*>(LockResource(LoadResource(module, r)));
    // A sig of 0xFFFF marks an extended template. The assert stops the run before a classic
    // template's different layout is misread through this struct.
    ASSERT_EQ(0xFFFF, t->sig) << "dialog " << d.id;
    EXPECT_EQ(d.cx, t->cx) << "dialog " << d.id;
    EXPECT_EQ(d.cy, t->cy) << "dialog " << d.id;
    // Only these four style bits are compared, so other styles in the template do not affect the
    // result.
    EXPECT_EQ(d.style, t->style & (WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU)) << "dialog " << d.id;
    EXPECT_EQ(d.exStyle, t->exStyle) << "dialog " << d.id;
    EXPECT_EQ(d.controls.size(), t->items) << "dialog " << d.id;

    // Creating the dialog builds each control from the template, so GetDlgItem can find each one
    // by id with its class and style.
    HWND h = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(t),
                                        nullptr, &NoDialogProc, 0);
    ASSERT_NE(nullptr, h) << "dialog " << d.id;
    for (const Ctl& c : d.controls) {
      HWND item = GetDlgItem(h, c.id);
      ASSERT_NE(nullptr, item) << "dialog " << d.id << " control " << c.id;
      wchar_t cls[32] = L"";
      GetClassNameW(item, cls, 32);
      // Class names are compared without case, as Windows treats window class names.
      EXPECT_EQ(0, _wcsicmp(c.cls, cls)) << "dialog " << d.id << " control " << c.id;
      EXPECT_EQ(c.visible, (GetWindowLongW(item, GWL_STYLE) & WS_VISIBLE) != 0) << "dialog " << d.id << " control " << c.id;
    }
    DestroyWindow(h);
  }
  // The frame's template is the Chinese one, with its caption.
  HRSRC zh = FindResourceExW(module, MAKEINTRESOURCEW(5), MAKEINTRESOURCEW(IDD_FRAME),
                             MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED));
  ASSERT_NE(nullptr, zh);
  const char* raw = static_cast<const char*>(LockResource(LoadResource(module, zh)));
  // Template text is UTF-16, so the byte size halves into wide characters. The whole template,
  // caption included, is searched.
  std::wstring body(reinterpret_cast<const wchar_t*>(raw), SizeofResource(module, zh) / 2);
  EXPECT_NE(std::wstring::npos, body.find(L"安装"));
}

}  // namespace
