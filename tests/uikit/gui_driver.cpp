// Linux tools started from Wine, screenshots and PNG pixels for the widget kit's GUI tests.
#include "gui_driver.h"

#include <objidl.h>
#include <gdiplus.h>

#include <cstdlib>
#include <fstream>

#include "test_paths.h"
#include "uikit/GdiPlusPngResource.h"
#include "uikit_test_support.h"

namespace uitest {

namespace {

// Returns a Linux directory: RV_BUILD_DIR, or /tmp when that is unset, followed by "/tmp/native".
// The parent is created before the child because CreateDirectoryW makes only one level. Failures,
// such as a directory that already exists, are ignored.
std::string ScratchDir() {
  const char* build = std::getenv("RV_BUILD_DIR");
  std::string dir = std::string(build ? build : "/tmp") + "/tmp/native";
  CreateDirectoryW(rvtest::WinPath(std::string(build ? build : "/tmp") + "/tmp").c_str(), nullptr);
  CreateDirectoryW(rvtest::WinPath(dir).c_str(), nullptr);
  return dir;
}

// Gives back empty Pixels for a null bitmap, one whose status is not Ok, or one whose bits cannot
// be locked. Locking as PixelFormat32bppARGB has GDI+ convert any source format to the
// straight-alpha 0xAARRGGBB layout that Pixels uses.
Pixels FromBitmap(Gdiplus::Bitmap* bitmap) {
  Pixels p;
  if (!bitmap || bitmap->GetLastStatus() != Gdiplus::Ok) return p;
  Gdiplus::Rect all(0, 0, static_cast<INT>(bitmap->GetWidth()), static_cast<INT>(bitmap->GetHeight()));
  Gdiplus::BitmapData data;
  if (bitmap->LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) != Gdiplus::Ok)
    return p;
  p.w = all.Width;
  p.h = all.Height;
  p.argb.resize(static_cast<size_t>(p.w) * p.h);
  for (int y = 0; y < p.h; ++y) {
    // Each row is found from Scan0 by y * Stride rather than by copying one block, because Stride
    // can be larger than w * 4 when rows are padded.
    const uint32_t* row = reinterpret_cast<const uint32_t*>(static_cast<const BYTE*>(data.Scan0) + y * data.Stride);
    std::copy(row, row + p.w, p.argb.begin() + static_cast<size_t>(y) * p.w);
  }
  bitmap->UnlockBits(&data);
  return p;
}

}  // namespace

int RunNative(const std::string& command, DWORD timeoutMs) {
  static int serial = 0;
  // Adding the process id and a per-process counter gives each call its own files, even when
  // several test programs share the directory. Any leftover status file is deleted so it cannot be
  // read as this command's result.
  std::string base = ScratchDir() + "/run" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++serial);
  std::wstring status = rvtest::WinPath(base + ".status");
  DeleteFileW(status.c_str());
  {
    // The file is opened in binary mode so lines end in LF only; /bin/sh would read a CR as part
    // of the command. The status is written to .tmp and then renamed, so the poll below never sees
    // a half-written file.
    std::ofstream script(rvtest::WinPath(base + ".sh").c_str(), std::ios::binary);  // LF only
    script << command << "\necho $? > '" << base << ".tmp' && mv '" << base << ".tmp' '" << base << ".status'\n";
  }
  // WinPath gives a Z: path, so dropping the first two characters and turning backslashes into
  // slashes yields the Linux path. For example, Z:\tmp\native\run12_1.sh becomes
  // /tmp/native/run12_1.sh.
  std::wstring line = L"/bin/sh " + rvtest::WinPath(base + ".sh").substr(2);
  for (auto& c : line) if (c == L'\\') c = L'/';
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(L"/bin/sh", &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return -1;
  // The handles are closed at once because the end of the command is detected through the status
  // file, not through them.
  if (pi.hProcess) CloseHandle(pi.hProcess);
  if (pi.hThread) CloseHandle(pi.hThread);
  if (!PumpUntil([&] { return GetFileAttributesW(status.c_str()) != INVALID_FILE_ATTRIBUTES; }, timeoutMs))
    return -1;
  std::ifstream in(status.c_str());
  // code stays -1 when the status file cannot be read as a number.
  int code = -1;
  in >> code;
  return code;
}

bool Xdo(const std::string& args) { return RunNative("xdotool " + args) == 0; }

bool MouseTo(int x, int y) {
  // Not --sync: it waits for a motion that never comes when the pointer is there already.
  if (!Xdo("mousemove " + std::to_string(x) + " " + std::to_string(y))) return false;
  // Returns false if GetCursorPos does not report exactly (x, y) within 3 seconds.
  return PumpUntil([&] {
    POINT p;
    return GetCursorPos(&p) && p.x == x && p.y == y;
  }, 3000);
}

Pixels Screenshot(const std::string& savePath) {
  // Without savePath, every call overwrites the same screen.png.
  std::string file = savePath.empty() ? ScratchDir() + "/screen.png" : savePath;
  if (RunNative("import -display \"$DISPLAY\" -window root '" + file + "'") != 0) return Pixels();
  // If the load fails, the bitmap's status is not Ok, so FromBitmap returns empty Pixels.
  Gdiplus::Bitmap bitmap(rvtest::WinPath(file).c_str());
  return FromBitmap(&bitmap);
}

Pixels PngResource(UINT id) {
  HGLOBAL block = nullptr;
  IStream* stream = OpenResourceStream(id, L"PNG", nullptr, &block);
  if (!stream) return Pixels();
  Gdiplus::Bitmap* bitmap = Gdiplus::Bitmap::FromStream(stream);
  Pixels p = FromBitmap(bitmap);
  delete bitmap;
  stream->Release();
  FreeResourceBlock(&block);
  return p;
}

// Each colour channel is mixed by the top colour's alpha, and adding 127 rounds to the nearest
// value. For example, top 0x80FF0000 (a = 128) over 0xFF0000FF gives red (255*128 + 127)/255 = 128
// and blue (255*127 + 127)/255 = 127, so the result is 0xFF80007F.
uint32_t Over(uint32_t top, uint32_t bottom) {
  uint32_t a = top >> 24, out = 0xFF000000;
  for (int shift = 0; shift < 24; shift += 8) {
    uint32_t t = (top >> shift) & 0xFF, b = (bottom >> shift) & 0xFF;
    out |= ((t * a + b * (255 - a) + 127) / 255) << shift;
  }
  return out;
}

// The shifts 0, 8 and 16 cover blue, green and red only. For example, 0xFF102030 against
// 0x00183020 gives differences 8, 16 and 16, so the result is 16.
int ChannelDiff(uint32_t a, uint32_t b) {
  int most = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    int d = std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
    if (d > most) most = d;
  }
  return most;
}

// At does no bounds checks, so callers keep both blocks inside their pictures, and w and h must be
// positive.
double MeanDiff(const Pixels& a, int ax, int ay, const Pixels& b, int bx, int by, int w, int h) {
  double sum = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) sum += ChannelDiff(a.At(ax + x, ay + y), b.At(bx + x, by + y));
  return sum / (w * h);
}

RECT ScreenRect(HWND hwnd) {
  RECT r;
  GetWindowRect(hwnd, &r);
  return r;
}

}  // namespace uitest
