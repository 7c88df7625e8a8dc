/*
 * Checks the two ways the program picks integration mode: from its own path, and from a command
 * line that names one action file. The path test ignores letter case and also looks at folder
 * names. The action file must be the only argument and must exist as a file, not a folder. Its
 * content must carry the action word in its exact case.
 */
#include "upvex/gui/program_mode.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace zuv {
namespace {

using testsupport::TempDir;

TEST(ProgramModeTest, IntegrationModeByTheProgramsPath) {
  EXPECT_TRUE(IsIntegrationProgramPath("/opt/rater/QUORIN.EXE"));
  EXPECT_TRUE(IsIntegrationProgramPath("/opt/rater/Quorin.exe"));
  EXPECT_TRUE(IsIntegrationProgramPath("/home/agent/my quorin files/Upvex.exe"));
  EXPECT_FALSE(IsIntegrationProgramPath("/opt/rater/Upvex.exe"));
  // A word split by another character does not count as a match.
  EXPECT_FALSE(IsIntegrationProgramPath("/opt/rater/Quor_in.exe"));
}

TEST(ProgramModeTest, ActionFileNeedsOneZuvxParameterWithTheExactActionWord) {
  TempDir dir;
  const std::string action = dir.Write("job.zuvx", "<Job>\r\n  <Action>vnintegration</Action>\r\n</Job>\r\n");
  const std::string upper = dir.Write("upper.ZUVX", "<Action>VNINTEGRATION</Action>");
  const std::string other = dir.Write("job.xml", "<Action>vnintegration</Action>");
  const std::string inName = dir.Write("a.zuvx.bak", "<Action>vnintegration</Action>");

  EXPECT_TRUE(IsIntegrationActionFile({action}));
  EXPECT_TRUE(IsIntegrationActionFile({inName}));  // ".ZUVX" anywhere in the name
  EXPECT_FALSE(IsIntegrationActionFile({upper}));
  EXPECT_FALSE(IsIntegrationActionFile({other}));
  EXPECT_FALSE(IsIntegrationActionFile({action, "silent=1"}));
  EXPECT_FALSE(IsIntegrationActionFile({}));
  EXPECT_FALSE(IsIntegrationActionFile({dir.Path("missing.zuvx")}));
  EXPECT_FALSE(IsIntegrationActionFile({dir.Path()}));  // a folder
}

}  // namespace
}  // namespace zuv
