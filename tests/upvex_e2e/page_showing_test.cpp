// The built Upvex.exe showing pages without a display: it takes the browser engine module
// from its own folder only, keeps the engine's own log lines out of its output unless debug
// mode is on, and names a temporary folder that takes no page once, with the reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/service_fixture.h"

namespace fs = std::filesystem;

namespace e2e {
namespace {

#ifdef ZUV_RATER_DIR

class PageShowing : public ServiceFixture {
 protected:
  PageShowing() {
    rater_.AddPrograms(ZUV_RATER_DIR);
    fs::create_directories(tmp_);
  }

  ProgramRun Upload(const std::string& tmp) {
    return RunInFolder(rater_.Path(), "Upvex.exe", {"carrierid=SAMPLE", "silent=1"}, {{"TMPDIR", tmp}});
  }
  int PageFiles() const {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(tmp_)) count += entry.path().filename().string().rfind("ZUV", 0) == 0;
    return count;
  }
  static int Occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
  }

  const std::string tmp_ = home_.Path() + "tmp/";
};

// The lines the engine writes of its own accord when it starts without a display: its report
// of the graphics set-up and of its switches, and Chromium's log lines.
std::vector<std::string> EngineLines(const std::string& output) {
  static const std::regex chromiumLine(R"(\[\d+:\d+:\d+/\d+\.\d+:[A-Z]+:[^\]]*\])");
  std::vector<std::string> found;
  for (const char* text : {"Init Parameters", "No suitable graphics backend", "qt.webenginecontext",
                           "Sandboxing disabled", "WebEngineContext used before", "GL Type"})
    if (Contains(output, text)) found.push_back(text);
  std::smatch match;
  if (std::regex_search(output, match, chromiumLine)) found.push_back(match.str());
  return found;
}

TEST_F(PageShowing, TheEnginesOwnLinesStayOutOfTheOutput) {
  const ProgramRun run = Upload(tmp_);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_GE(PageFiles(), 2) << run.output;  // the support page and the quote
  for (const std::string& line : EngineLines(run.output)) ADD_FAILURE() << "the engine wrote " << line << ":\n" << run.output;
}

TEST_F(PageShowing, InDebugModeTheEngineHasItsSay) {
  const std::string host = "127.0.0.1:" + std::to_string(service_->Port());
  rater_.Write("Data/Upvexa.xml",
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZUVSettings>"
               "<System><GLOBALS><APPVAR_Debug_Init>1</APPVAR_Debug_Init>"
               "<APPVAR_DisableDebugWhenSilent>0</APPVAR_DisableDebugWhenSilent></GLOBALS></System>"
               "<Carriers><SAMPLE><ServiceHost>" + host + "</ServiceHost></SAMPLE></Carriers></ZUVSettings>\n");
  const ProgramRun run = Upload(tmp_);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_FALSE(EngineLines(run.output).empty()) << run.output;
}

// Every page of the run fails for the same reason: the person hears it once, with the folder.
TEST_F(PageShowing, AMissingTemporaryFolderIsNamedOnceWithTheReason) {
  const std::string missing = home_.Path() + "no such folder/";
  const ProgramRun run = Upload(missing);
  EXPECT_EQ(Occurrences(run.output, "No temporary file could be made for the page"), 1) << run.output;
  EXPECT_TRUE(Contains(run.output, "No temporary file could be made for the page in " + missing +
                                       ": No such file or directory"))
      << run.output;
}

// The module beside the program is the only one it loads: without it no page is shown, and
// the run says why (the build folder's module is not taken instead).
TEST_F(PageShowing, WithoutTheModuleBesideItNoPageIsShownAndTheRunSaysWhy) {
  fs::remove(rater_.Path() + "zuv_browser_engine.so");
  const ProgramRun run = Upload(tmp_);
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_TRUE(Contains(run.output, "The browser engine module zuv_browser_engine.so is not beside the program"))
      << run.output;
}

// No program names a path to the module: a path fixed at build time could be anyone's.
TEST(BrowserEngineModulePath, NoProgramOfTheRaterFolderNamesAPathToTheModule) {
  for (const char* program : {"Upvex.exe", "Quorin.exe"}) {
    const std::string bytes = ReadFile(fs::path(ZUV_RATER_DIR) / program);
    ASSERT_FALSE(bytes.empty()) << program;
    for (std::size_t at = bytes.find("zuv_browser_engine"); at != std::string::npos;
         at = bytes.find("zuv_browser_engine", at + 1))
      EXPECT_TRUE(at == 0 || bytes[at - 1] != '/')
          << program << " names " << bytes.substr(at > 80 ? at - 80 : 0, 110);
  }
}

#endif  // ZUV_RATER_DIR

}  // namespace
}  // namespace e2e
