// The GIF control playing animations made for the test with ImageMagick: each frame stays for
// the delay stored in the file, the timers it uses, stop and restart, and nothing to play.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "gui_driver.h"
#include "test_paths.h"
#include "thread_check.h"
#include "uikit/GifControl.h"
#include "uikit_test_support.h"

namespace {

const UINT kAnimation = 1, kStill = 2;

// The Linux path of a Windows path on drive Z:.
std::string UnixPath(const std::wstring& win) {
  std::string out;
  for (wchar_t c : win.substr(2)) out += c == L'\\' ? '/' : static_cast<char>(c);
  return out;
}

// Makes the GIFs with convert and puts them as "GIF" resources into a data module (a copy of
// this program whose resources are rewritten), as the control reads only resources.
HMODULE MakeGifModule() {
  std::wstring dir = rvtest::FreshDir("gifs");
  std::string unix = UnixPath(dir);
  // Delays in hundredths of a second: 10, 50 and 20.
  std::string make = "cd '" + unix + "' && convert -size 20x20 -delay 10 xc:red -delay 50 xc:lime -delay 20 xc:blue "
                     "-loop 0 anim.gif && convert -size 20x20 xc:red still.gif";
  if (uitest::RunNative(make) != 0) return nullptr;
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring module = dir + L"\\gifs.dll";
  if (!CopyFileW(self, module.c_str(), FALSE)) return nullptr;
  HANDLE update = BeginUpdateResourceW(module.c_str(), FALSE);
  if (!update) return nullptr;
  struct { UINT id; const wchar_t* file; } gifs[] = {{kAnimation, L"\\anim.gif"}, {kStill, L"\\still.gif"}};
  for (auto& g : gifs) {
    std::string bytes = rvtest::ReadFileBytes(dir + g.file);
    UpdateResourceW(update, L"GIF", MAKEINTRESOURCEW(g.id), MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL),
                    &bytes[0], static_cast<DWORD>(bytes.size()));
  }
  if (!EndUpdateResourceW(update, FALSE)) return nullptr;
  return LoadLibraryExW(module.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
}

// Records every timer tick: its id, its time and the frame it then shows.
class RecordingGif : public CGifControl {
public:
  struct Tick { UINT_PTR id; DWORD at; UINT shows; };
  std::vector<Tick> ticks;
  void OnTimer(UINT_PTR id) override {
    UINT shows = GetNextFrame();
    CGifControl::OnTimer(id);
    ticks.push_back({id, GetTickCount(), shows});
  }
};

class GifTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { s_module = MakeGifModule(); }
  void SetUp() override {
    ASSERT_NE(nullptr, s_module) << "the test GIFs could not be made";
    ASSERT_TRUE(CUiThread::Attach());
    uitest::EnsureGdiplus();
    ASSERT_TRUE(top.CreateEx(0, nullptr, L"gif", WS_POPUP | WS_VISIBLE, 50, 50, 100, 100, nullptr, nullptr));
    RECT r = {10, 10, 50, 50};
    ASSERT_TRUE(gif.Create(L"", WS_CHILD | WS_VISIBLE, r, &top, 6082));
    gif.PreSubclassWindow();  // made, not subclassed: give it the owner-drawn style as a template control gets
  }
  void TearDown() override { top.DestroyWindow(); }

  static HMODULE s_module;
  CWnd top;
  RecordingGif gif;
};
HMODULE GifTest::s_module = nullptr;

TEST_F(GifTest, EachFrameStaysForItsOwnDelayAndTheAnimationWraps) {
  ASSERT_TRUE(gif.Load(kAnimation, L"GIF", s_module));
  ASSERT_EQ(3u, gif.GetFrameCount());
  DWORD started = GetTickCount();
  gif.Play();
  EXPECT_TRUE(gif.IsPlaying());
  EXPECT_EQ(1u, gif.GetNextFrame());
  // Two rounds and a bit: 100 + 500 + 200 ms each.
  ASSERT_TRUE(uitest::PumpUntil([&] { return gif.ticks.size() >= 7; }, 5000));
  gif.Stop();
  EXPECT_EQ(9988u, gif.ticks[0].id) << "the first frame's timer";
  for (size_t i = 1; i < gif.ticks.size(); ++i) EXPECT_EQ(1u, gif.ticks[i].id) << i;
  for (size_t i = 0; i < gif.ticks.size(); ++i) EXPECT_EQ((i + 1) % 3, gif.ticks[i].shows) << i;
  // Mean time on screen per frame (single periods jitter, so only means are compared).
  double total[3] = {}, count[3] = {};
  DWORD from = started;
  for (size_t i = 0; i < gif.ticks.size(); ++i) {
    total[i % 3] += gif.ticks[i].at - from;
    count[i % 3] += 1;
    from = gif.ticks[i].at;
  }
  double frame0 = total[0] / count[0], frame1 = total[1] / count[1], frame2 = total[2] / count[2];
  EXPECT_GT(frame0, 60);
  EXPECT_LT(frame0, 220);
  EXPECT_GT(frame1, 420);
  EXPECT_LT(frame1, 650);
  EXPECT_GT(frame2, 150);
  EXPECT_LT(frame2, 330);
}

TEST_F(GifTest, StopEndsTheTicksAndPlayStartsAgainAtTheFirstFrame) {
  ASSERT_TRUE(gif.Load(kAnimation, L"GIF", s_module));
  gif.Play();
  gif.Play();  // playing already: nothing changes
  ASSERT_TRUE(uitest::PumpUntil([&] { return gif.ticks.size() >= 2; }, 3000));
  gif.Stop();
  gif.Stop();
  EXPECT_FALSE(gif.IsPlaying());
  size_t stoppedAt = gif.ticks.size();
  uitest::PumpFor(700);  // longer than any delay of the file
  EXPECT_EQ(stoppedAt, gif.ticks.size());
  gif.Play();
  EXPECT_EQ(1u, gif.GetNextFrame());
  ASSERT_TRUE(uitest::PumpUntil([&] { return gif.ticks.size() > stoppedAt; }, 3000));
  EXPECT_EQ(9988u, gif.ticks[stoppedAt].id);
  EXPECT_EQ(1u, gif.ticks[stoppedAt].shows);
}

TEST_F(GifTest, NothingPlaysWithoutAnAnimation) {
  struct Case { const char* what; UINT id; bool loads; } cases[] = {
      {"nothing loaded", 0, false}, {"no such resource", 99, false}, {"a still picture", kStill, true}};
  for (const Case& c : cases) {
    if (c.id) {
      EXPECT_EQ(c.loads, gif.Load(c.id, L"GIF", s_module)) << c.what;
    }
    gif.Play();
    EXPECT_FALSE(gif.IsPlaying()) << c.what;
    uitest::PumpFor(150);
    EXPECT_TRUE(gif.ticks.empty()) << c.what;
  }
}

TEST_F(GifTest, PlayFromAWorkerIsRefusedAndLeavesTheSpinnerPlayable) {
  // Off its thread the timers would fail silently and every later Play would do nothing.
  ASSERT_TRUE(gif.Load(kAnimation, L"GIF", s_module));
  WrongThreadRecorder recorder;
  std::thread([&] { gif.Play(); }).join();
  std::vector<WrongThreadRecorder::Report> reports = recorder.Take();
  ASSERT_EQ(1u, reports.size());
  EXPECT_EQ("CGifControl::Play", reports[0].operation);
  EXPECT_EQ(gif.m_hWnd, reports[0].window);
  EXPECT_FALSE(gif.IsPlaying());
  gif.Play();
  EXPECT_TRUE(gif.IsPlaying());
  EXPECT_TRUE(uitest::PumpUntil([&] { return gif.ticks.size() >= 2; }, 3000));
  std::thread([&] { gif.Stop(); }).join();
  EXPECT_TRUE(gif.IsPlaying());
  EXPECT_EQ(1u, recorder.Take().size());
  gif.Stop();
  EXPECT_TRUE(recorder.Take().empty());
}

}  // namespace
