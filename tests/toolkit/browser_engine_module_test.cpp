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

#include "support/file_placement.h"
#include "support/mapped_libraries.h"
#include "support/privileges.h"
#include "support/qt_wait.h"
#include "support/temp_dir.h"
#include "toolkit/browser_engine.h"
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

// --- Only a module that nobody but the user or root can have put beside the program loads.

constexpr char kExpectedVariable[] = "ZUV_BROWSER_MODULE_EXPECTED";

// Run in copies of this program laid out by the test below: loads the module beside it and
// checks the result against the text expected in the error ("" for none).
TEST(BrowserEngineModule, LoadsBesideACopy) {
  const char* expected = std::getenv(kExpectedVariable);
  if (!expected) GTEST_SKIP() << "runs in the copies of this program that the tests below start";
  std::string error;
  BrowserEngine* engine = LoadBrowserEngine(error);
  if (*expected == '\0') {
    EXPECT_NE(engine, nullptr) << error;
    EXPECT_EQ(error, "");
  } else {
    EXPECT_EQ(engine, nullptr);
    EXPECT_NE(error.find(expected), std::string::npos) << error;
    EXPECT_FALSE(Maps("zuv_browser_engine.so"));
  }
}

void ExpectModuleLoadsOnlyWhenTrusted(const testsupport::FilePlacement& placement) {
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe");
  const testsupport::TempDir base;
  const std::string folder = base.Path("programs/");
  testsupport::MakeProgramFolder(placement, folder);
  const std::string copy = folder + program.filename().string();
  const std::string module = folder + "zuv_browser_engine.so";
  std::filesystem::copy_file(program, copy);
  std::filesystem::copy_file(program.parent_path() / "zuv_browser_engine.so", module);
  testsupport::Place(placement, module, folder);
  const std::string expected =
      *placement.refusal == '\0' ? "" : "cannot be loaded: " + std::string(placement.refusal) + ".";
  const testsupport::ScopedEnv variable(kExpectedVariable, expected.c_str());
  const std::string command =
      "'" + copy + "' --gtest_filter=BrowserEngineModule.LoadsBesideACopy >'" + base.Path("output.txt") + "' 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << placement.name << ":\n" << base.Read("output.txt");
}

TEST(BrowserEngineModule, AModuleThatOthersMayWriteIsNotLoaded) {
  for (const testsupport::FilePlacement& placement : testsupport::UsersOwnPlacements())
    ExpectModuleLoadsOnlyWhenTrusted(placement);
}

TEST(BrowserEngineModule, AModuleOfAnotherUserIsNotLoaded) {
  ZUV_SKIP_UNLESS_ROOT("files that belong to another user");
  for (const testsupport::FilePlacement& placement : testsupport::OtherUsersPlacements())
    ExpectModuleLoadsOnlyWhenTrusted(placement);
}

}  // namespace
