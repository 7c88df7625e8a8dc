// The browser engine lives in a module that the browser control loads when it first shows a
// page: a program with a browser control maps none of Qt WebEngine, Quick or QML before that.
// The checks run in a fresh copy of this test program, where no other test has started the
// engine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/mapped_libraries.h"
#include "support/qt_wait.h"
#include "support/temp_dir.h"
#include "toolkit/form.h"
#include "toolkit/web_browser.h"

namespace {

using namespace tk;

constexpr char kChildVariable[] = "ZUV_BROWSER_MODULE_CHILD";

bool Maps(const std::string& library) { return testsupport::MapsLibrary(library); }

TEST(BrowserEngineModule, TheEngineIsMappedOnlyWhenAPageIsShown) {
  std::string command;
  EXPECT_EQ(testsupport::RunInAFreshProgram("BrowserEngineModule.InAFreshProgram", kChildVariable, &command), 0)
      << "run " << command << " with " << kChildVariable << "=1 to see why";
}

TEST(BrowserEngineModule, InAFreshProgram) {
  if (!std::getenv(kChildVariable)) GTEST_SKIP() << "runs in the fresh program of the test above";
  const char* engineLibraries[] = {"libQt6WebEngine", "libQt6Quick", "libQt6Qml", "zuv_browser_engine.so"};
  for (const char* library : engineLibraries) EXPECT_FALSE(Maps(library)) << library;

  testsupport::TempDir dir;
  TForm form;
  auto* browser = Make<TWebBrowser>(&form, &form, "wbResponse");
  for (const char* library : engineLibraries) EXPECT_FALSE(Maps(library)) << library;
  EXPECT_EQ(TWebBrowser::OpenWindowCount(), 0);
  TWebBrowser::CloseBrowserWindows();
  EXPECT_FALSE(Maps("zuv_browser_engine.so"));

  bool complete = false;
  browser->OnDocumentComplete = [&](TComponent*, const std::string&) { complete = true; };
  browser->Navigate(dir.Write("page.htm", "<html><body>shown</body></html>"));
  EXPECT_TRUE(Maps("zuv_browser_engine.so"));
  EXPECT_TRUE(Maps("libQt6WebEngineCore"));
  ASSERT_TRUE(tktest::WaitUntil([&] { return complete; }, 30000));
  EXPECT_EQ(browser->PageText(), "shown");
}

// The module is taken from the program's own folder only: no path to it is built into a
// program (one fixed at build time could be a folder that anyone may write).
TEST(BrowserEngineModule, NoPathToTheModuleIsBuiltIn) {
  std::ifstream in("/proc/self/exe", std::ios::binary);
  std::ostringstream read;
  read << in.rdbuf();
  const std::string bytes = read.str();
  ASSERT_FALSE(bytes.empty());
  int named = 0;
  for (std::size_t at = bytes.find("zuv_browser_engine.so"); at != std::string::npos;
       at = bytes.find("zuv_browser_engine.so", at + 1), ++named)
    EXPECT_TRUE(at == 0 || bytes[at - 1] != '/') << bytes.substr(at > 80 ? at - 80 : 0, 110);
  EXPECT_GT(named, 0);  // the bare name, which the control looks for beside the program
}

}  // namespace
