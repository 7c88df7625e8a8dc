// What the built Upvex says about files and folders it cannot use: a quote file that is no
// regular file is named as such, and a per-user folder that cannot take the settings is
// reported once, with the folder or file and the reason.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/program_run.h"
#include "support/service_fixture.h"

namespace fs = std::filesystem;

namespace e2e {
namespace {

#ifndef ZUV_RATER_DIR
TEST(FileMessages, NeedsTheLaidOutRaterFolder) { GTEST_SKIP() << "no rater folder in this build"; }
#else

std::size_t CountOf(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

class FileMessages : public ServiceFixture {
 protected:
  FileMessages() {
    rater_.AddPrograms(ZUV_RATER_DIR);
    fs::create_directories(tmp_);
  }

  ProgramRun Upload(const std::vector<std::string>& arguments,
                    std::vector<std::pair<std::string, std::string>> environment = {}) const {
    environment.emplace_back("TMPDIR", tmp_);
    return RunInFolder(rater_.Path(), "Upvex.exe", arguments, environment);
  }

  const std::string tmp_ = home_.Path() + "tmp/";
};

TEST_F(FileMessages, AQuoteFileThatIsNoRegularFileIsNamedAsSuch) {
  const std::string folder = rater_.Path() + "agency";
  const std::string fifo = rater_.Path() + "quote.pipe";
  fs::create_directories(folder);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& file : {std::string("/dev/zero"), folder, fifo}) {
    const ProgramRun run = Upload({"carrierid=SAMPLE", "silent=1", "file=" + file});
    EXPECT_EQ(run.exitCode, 1) << file << ":\n" << run.output;
    EXPECT_TRUE(Contains(run.output, "The specified file (" + file + ") is not a regular file"))
        << file << ":\n" << run.output;
    EXPECT_FALSE(Contains(run.output, "does not exist")) << file << ":\n" << run.output;
  }
  // A file that is not there keeps the script's own message.
  const std::string missing = rater_.Path() + "missing.xml";
  const ProgramRun run = Upload({"carrierid=SAMPLE", "silent=1", "file=" + missing});
  EXPECT_TRUE(Contains(run.output, "The quote file " + missing + " does not exist.")) << run.output;
  EXPECT_TRUE(service_->ActivityLines().empty());
}

// The upload remembers its quote in the user's layer, and the end of the run saves the
// window's settings there again: both saves fail the same way, and that is told once.
TEST_F(FileMessages, APerUserFolderThatCannotTakeTheSettingsIsReportedOnce) {
  // The per-user data folder is a file: its "Harwelt Software" folder cannot be made (also
  // for root).
  const std::string blocker = home_.Path() + "blocker";
  home_.Write("blocker", "");
  ASSERT_TRUE(fs::is_regular_file(blocker));
  const std::string failure = "Cannot create folder \"" + blocker + "/Harwelt Software/\". Not a directory";
  const ProgramRun run = Upload({"carrierid=SAMPLE", "silent=1"}, {{"XDG_DATA_HOME", blocker}});
  EXPECT_EQ(CountOf(run.output, failure), 1u) << run.output;
  EXPECT_EQ(CountOf(run.output, "Cannot create"), 1u) << run.output;
  EXPECT_EQ(CountOf(ReadFile(rater_.Path() + "Upvex.log"), failure), 1u);

  // A per-user folder that is there but read-only (a read-only mount, for root too).
  if (!CanMakeFoldersReadOnly()) GTEST_SKIP() << "this system allows no mount namespace of a user namespace";
  const std::string folder = home_.Path() + "share/Harwelt Software";
  fs::create_directories(folder);
  RestartService(ShippedOptions());
  const ProgramRun readOnly = RunInFolderWithReadOnly(rater_.Path(), "Upvex.exe", {"carrierid=SAMPLE", "silent=1"},
                                                      {{"TMPDIR", tmp_}}, {folder});
  const std::string fileFailure = "Cannot create file \"" + folder + "/Upvexu.xml\". Read-only file system";
  EXPECT_EQ(CountOf(readOnly.output, fileFailure), 1u) << readOnly.output;
  EXPECT_EQ(CountOf(readOnly.output, "Cannot create"), 1u) << readOnly.output;
}

#endif

}  // namespace
}  // namespace e2e
