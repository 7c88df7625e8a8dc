// The built Upvex.exe on a real X server, with a window manager that frames its window and
// without one: each start shows the window exactly where, and as large as, the run before
// left it, and the user layer keeps the window's outer bounds (frame included).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "foundation/settings.h"
#include "upvex_fixture.h"
#include "x_display.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;
using xtest::ClientGeometry;

#ifndef ZUV_RATER_DIR
TEST(WindowManager, NeedsTheLaidOutRaterFolder) { GTEST_SKIP() << "no rater folder in this build"; }
#else

constexpr const char* kTitle = "Corvana Web Services Upload";

class WindowBoundsAcrossStarts : public ::testing::TestWithParam<bool> {
 protected:
  WindowBoundsAcrossStarts() {
    for (const char* program : {"Upvex.exe", "zuv_browser_engine.so"})
      fs::copy_file(fs::path(ZUV_RATER_DIR) / program, rater_.Path(program));
  }

  bool WithWindowManager() const { return GetParam(); }

  // Starts Upvex.exe for ACME on the display and waits until the window's outer bounds meet
  // `placed`: the program can size those only once the window manager has told it the frame,
  // a moment (under load, seconds) after the window appears. `shown` is the client area then.
  template <class Placed>
  std::unique_ptr<xtest::Child> Start(xtest::Display& display, Placed placed, std::optional<ClientGeometry>& shown) {
    std::vector<std::string> environment{
        "DISPLAY=" + display.Name(), "QT_QPA_PLATFORM=xcb", "WAYLAND_DISPLAY", "XDG_DATA_HOME=" + home_.Path(),
        "XDG_CONFIG_HOME=" + home_.Path(".config"), "TMPDIR=" + temp_.Path(), "QTWEBENGINE_DISABLE_SANDBOX=1"};
    // A sanitizer build checks this run for everything but leaks: on an X server the X
    // libraries keep allocations past the exit, and built without frame pointers they hide
    // whose those are. The offscreen runs of the other tests check the program's own.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    environment.push_back(std::string("ASAN_OPTIONS=") + (sanitizer ? sanitizer : "") + ":detect_leaks=0");
    auto upvex = std::make_unique<xtest::Child>(std::vector<std::string>{rater_.Path("Upvex.exe"), "carrierid=acme"},
                                                output_.Path("upvex.txt"), environment);
    shown = display.GeometryOncePlaced(kTitle, placed, std::chrono::seconds(60));
    return upvex;
  }

  // As a person moves and sizes the window; the window manager decides how. Asked again while
  // the window keeps `shown`: a program still placing the window it has just shown can undo a
  // change that comes too early. The client area then, if it changed.
  std::optional<ClientGeometry> MoveAndSize(xtest::Display& display, const ClientGeometry& wanted,
                                            const ClientGeometry& shown) {
    for (int attempt = 0; attempt < 10; ++attempt) {
      display.Configure(kTitle, wanted);
      const std::optional<ClientGeometry> now = display.GeometryOncePlaced(
          kTitle, [&](const ClientGeometry& client, const ClientGeometry&) { return client != shown; },
          std::chrono::seconds(3));
      if (now && *now != shown) return now;
    }
    return std::nullopt;
  }

  // Closes the window as a person does and waits for the run to end: on a loaded machine a
  // sanitizer build can take half a minute to save and end.
  ::testing::AssertionResult CloseAndEnd(xtest::Display& display, xtest::Child& upvex) {
    // A close that comes while the window manager still takes the window on is lost: asked again.
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (std::chrono::steady_clock::now() < until) {
      display.Close(kTitle);
      if (const std::optional<int> code = upvex.WaitFor(std::chrono::seconds(1))) {
        if (*code == 0) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "exit code " << *code << "\n" << output_.Read("upvex.txt");
      }
    }
    return ::testing::AssertionFailure() << "the run did not end\n" << output_.Read("upvex.txt");
  }

  std::string StoredBound(const char* name) {
    zuv::TSettingsObj settings;
    settings.SetFileNameBase(rater_.Path("DATA/Carriers"));
    return settings.ReadString("System/GLOBALS", name);
  }

  upvextest::RaterFolder rater_;
  TempDir output_;
  TempDir home_;
  TempDir temp_;
  testsupport::ScopedEnv xdg_{"XDG_DATA_HOME", home_.Path().c_str()};
};

TEST_P(WindowBoundsAcrossStarts, EachStartRestoresWhereAndHowLargeTheLastOneClosed) {
  if (xtest::FindOnPath("Xvfb").empty() || (WithWindowManager() && xtest::FindOnPath("openbox").empty()))
    GTEST_SKIP() << "needs Xvfb" << (WithWindowManager() ? " and openbox" : "")
                 << " (scripts/install-deps.sh installs them)";
  xtest::Display display(output_.Path("display.txt"), WithWindowManager());
  ASSERT_TRUE(display.Ready()) << output_.Read("display.txt");

  // The first start shows the window at its designed size (500x380 with the frame); the
  // person moves and sizes it, then closes it.
  std::optional<ClientGeometry> shown;
  std::unique_ptr<xtest::Child> upvex =
      Start(display, [](const ClientGeometry&, const ClientGeometry& outer) { return outer.width == 500 && outer.height == 380; },
            shown);
  ASSERT_TRUE(shown) << output_.Read("upvex.txt");
  const std::optional<ClientGeometry> left = MoveAndSize(display, {shown->x + 60, shown->y + 40, 560, 430}, *shown);
  ASSERT_TRUE(left) << "the window kept " << xtest::Describe(*shown);
  const std::optional<ClientGeometry> outerLeft = display.OuterGeometry(kTitle);
  ASSERT_TRUE(outerLeft);
  ASSERT_TRUE(CloseAndEnd(display, *upvex));
  // The user layer holds the outer bounds: the frame's place and size.
  EXPECT_EQ(StoredBound("APPVAR_GlobalWindowLeft"), std::to_string(outerLeft->x));
  EXPECT_EQ(StoredBound("APPVAR_GlobalWindowTop"), std::to_string(outerLeft->y));
  EXPECT_EQ(StoredBound("APPVAR_GlobalWindowWidth"), std::to_string(outerLeft->width));
  EXPECT_EQ(StoredBound("APPVAR_GlobalWindowHeight"), std::to_string(outerLeft->height));

  // Every later start shows the window as the first one left it.
  for (int start = 2; start <= 3; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    upvex = Start(
        display, [&](const ClientGeometry&, const ClientGeometry& outer) { return outer == *outerLeft; }, shown);
    ASSERT_TRUE(shown) << output_.Read("upvex.txt");
    EXPECT_EQ(*shown, *left);
    ASSERT_TRUE(CloseAndEnd(display, *upvex));
  }
}

INSTANTIATE_TEST_SUITE_P(UnderOpenboxAndBare, WindowBoundsAcrossStarts, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("UnderOpenbox") : std::string("WithoutWindowManager");
                         });

#endif  // ZUV_RATER_DIR

}  // namespace
