// The integration mode run on a data file in an agency folder that other users can write to:
// what they plant there under the name of the service request file steers nothing. The
// request is written at its own path, belongs to the user who ran the program and leaves the
// user's other files alone; the round trip still brings back its result.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/file_modes.h"
#include "support/planted_links.h"
#include "support/program_run.h"
#include "support/service_fixture.h"
#include "support/privileges.h"

namespace fs = std::filesystem;

namespace e2e {
namespace {

#ifndef ZUV_RATER_DIR
// Built without the programs (the rater folder is laid out only when they are built).
TEST(PlantedFilesInTheAgencyFolder, NeedsTheLaidOutRaterFolder) {
  GTEST_SKIP() << "no rater folder in this build";
}
#else

using testsupport::kOtherUser;

class PlantedFilesInTheAgencyFolder : public ServiceFixture {
 protected:
  PlantedFilesInTheAgencyFolder() {
    rater_.AddPrograms(ZUV_RATER_DIR);
    fs::create_directories(tmp_);
  }

  ProgramRun RunQuorin(const std::string& dataFile) {
    return RunInFolder(rater_.Path(), "Quorin.exe",
                       {"/SYSTEM", "SAMPLEAMS", dataFile, "ratingtype=QZT", "/SR"},
                       {{"TMPDIR", tmp_}});
  }

  const std::string tmp_ = home_.Path() + "tmp/";
};

struct LinkInfo {
  bool isLink = false;
  long owner = -1;
};

LinkInfo EntryOf(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return {};
  return {S_ISLNK(info.st_mode), static_cast<long>(info.st_uid)};
}

TEST_F(PlantedFilesInTheAgencyFolder, TheServiceRequestLandsAtItsOwnPathAndIsOurs) {
  ZUV_SKIP_UNLESS_ROOT("makes files of another user");
  testsupport::ScopedUmask mask(022);
  // A file of ours elsewhere, that a planted link points at.
  const std::string precious = home_.Write("documents/precious.txt", "precious\r\n");
  ASSERT_EQ(chmod(precious.c_str(), 0600), 0);

  struct Case {
    const char* name;
    const char* folder;
    mode_t folderMode;
    std::function<void(const std::string& requestFile)> plant;
  };
  const std::vector<Case> cases{
      {"a link to a file of ours, planted in a sticky shared folder", "sticky", 01777,
       [&](const std::string& requestFile) {
         ASSERT_EQ(symlink(precious.c_str(), requestFile.c_str()), 0);
         ASSERT_EQ(lchown(requestFile.c_str(), kOtherUser, kOtherUser), 0);
       }},
      {"a file anyone may write, planted in a shared folder", "shared", 0777,
       [](const std::string& requestFile) {
         ASSERT_EQ(close(open(requestFile.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666)), 0);
         ASSERT_EQ(chmod(requestFile.c_str(), 0666), 0);
         ASSERT_EQ(chown(requestFile.c_str(), kOtherUser, kOtherUser), 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = std::string(c.folder) + "/";
    const std::string data =
        rater_.Write(folder + "quote.txt", "SAMPLEAMS|WHITFIELD, DANA|WORCESTER|MA|AUTOP\r\n");
    ASSERT_EQ(chmod((rater_.Path() + c.folder).c_str(), c.folderMode), 0);
    // The request file's name: the data file's less its extension, "_Out", the extension.
    const std::string requestFile = rater_.Path() + folder + "quote_Out.txt";
    c.plant(requestFile);

    const ProgramRun run = RunQuorin(data);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(ReadFile(precious), "precious\r\n");
    EXPECT_EQ(testsupport::ModeOf(precious), 0600u);
    const LinkInfo request = EntryOf(requestFile);
    EXPECT_FALSE(request.isLink);
    EXPECT_EQ(request.owner, 0);
    EXPECT_EQ(testsupport::ModeOf(requestFile), 0644u);
    EXPECT_TRUE(Contains(ReadFile(requestFile), "<Parameter>vendorId=SAMPLEAMS</Parameter>"))
        << ReadFile(requestFile);
    // The second program read the request from there and sent it.
    const std::string result = ReadFile(home_.Path() + "drive_c/zuvrate/SAMPLEAMSQZT.dat");
    EXPECT_EQ(result.rfind("QZT|QZT-", 0), 0u) << run.output;
    EXPECT_TRUE(Contains(result, "|SAMPLEAMS|ACCEPTED|")) << result;
    fs::remove(home_.Path() + "drive_c/zuvrate/SAMPLEAMSQZT.dat");
  }
}

// The parameter file that Quorin.exe rewrites for the rater: a link that another user put in
// its place, aimed at a file of ours, gives nothing of that file to the new parameter file.
using PlantedFilesInTheRaterFolder = PlantedFilesInTheAgencyFolder;

TEST_F(PlantedFilesInTheRaterFolder, TheParameterFileHoldsNothingOfALinksTarget) {
  ZUV_SKIP_UNLESS_ROOT("makes files of another user");
  testsupport::ScopedUmask mask(022);
  const std::string precious =
      home_.Write("documents/precious.ini", "[Account]\r\nhash=5f4dcc3b5aa765d6\r\n");
  ASSERT_EQ(chmod(precious.c_str(), 0600), 0);
  const std::string paramFile = rater_.Path() + "CallRate.ini";
  testsupport::PlantLink(precious, paramFile);
  const std::string data =
      rater_.Write("agency/quote.txt", "SAMPLEAMS|WHITFIELD, DANA|WORCESTER|MA|AUTOP\r\n");

  const ProgramRun run = RunQuorin(data);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  const LinkInfo entry = EntryOf(paramFile);
  EXPECT_FALSE(entry.isLink);
  EXPECT_EQ(entry.owner, 0);
  EXPECT_EQ(testsupport::ModeOf(paramFile), 0644u);
  const std::string written = ReadFile(paramFile);
  EXPECT_TRUE(Contains(written, "[Caller]\r\n")) << written;
  EXPECT_TRUE(Contains(written, "\r\nCaller=SAMPLEAMS\r\n")) << written;
  EXPECT_FALSE(Contains(written, "5f4dcc3b5aa765d6")) << written;
  EXPECT_FALSE(Contains(written, "[Account]")) << written;
  EXPECT_EQ(ReadFile(precious), "[Account]\r\nhash=5f4dcc3b5aa765d6\r\n");
  EXPECT_EQ(testsupport::ModeOf(precious), 0600u);
}

#endif  // ZUV_RATER_DIR

}  // namespace
}  // namespace e2e
