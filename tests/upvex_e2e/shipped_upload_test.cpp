// The built Upvex.exe with the shipped data against the sample carrier service, where the
// shipped upload's own order of steps decides what the user gets.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/service_fixture.h"

namespace fs = std::filesystem;

namespace e2e {
namespace {

class ShippedUpload : public ServiceFixture {
 protected:
  ShippedUpload() {
    rater_.AddPrograms(ZUV_RATER_DIR);
    fs::create_directories(tmp_);
  }

  // The texts of the pages Upvex showed (its ZUV* files) that hold `part`.
  std::vector<std::string> PagesWith(const std::string& part) const {
    std::vector<std::string> pages;
    for (const auto& entry : fs::directory_iterator(tmp_)) {
      if (entry.path().filename().string().rfind("ZUV", 0) != 0) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      if (text.str().find(part) != std::string::npos) pages.push_back(text.str());
    }
    return pages;
  }

  const std::string tmp_ = home_.Path() + "tmp/";
};

TEST_F(ShippedUpload, AnIssuedQuoteIsShownWhenItsNumberCannotBeSaved) {
  // The per-user settings folder cannot be made: a file stands at its place.
  fs::remove_all(home_.Path() + "share/Harwelt Software");
  home_.Write("share/Harwelt Software", "not a folder");

  const ProgramRun run = RunInFolder(rater_.Path(), "Upvex.exe", {"carrierid=SAMPLE", "silent=1"}, {{"TMPDIR", tmp_}});
  // Nobody saw the failed save: the run ends with exit code 1.
  EXPECT_EQ(run.exitCode, 1) << run.output;
  const std::vector<std::string> pages = PagesWith("Quote <b>SMQ-00001</b> received.");
  EXPECT_EQ(pages.size(), 1u) << run.output;
  EXPECT_NE(run.output.find("Harwelt Software"), std::string::npos) << "the failed save is reported\n" << run.output;
  // The quote's page stays: nothing asks to abort a navigation for a blank page.
  EXPECT_EQ(run.output.find("already communication in progress"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace e2e
