// The APPLIED result file is rewritten in place (its first line kept): a result file that
// another user planted as a link to a file of ours gives nothing of that file to a new one.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/file_modes.h"
#include "support/pipe_wait.h"
#include "support/planted_links.h"
#include "support/privileges.h"
#include "support/temp_dir.h"
#include "upvex/integration_exchange_files.h"

namespace zuv {
namespace {

TEST(AppliedResultFileTest, APlantedLinkGivesNothingToRewrite) {
  ZUV_SKIP_UNLESS_ROOT("makes links of another user");
  testsupport::TempDir dir;
  const std::string secret = dir.Write("own/notes.txt", "account|5f4dcc3b5aa765d6\r\nmore\r\n");
  ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
  testsupport::MakeSharedFolder(dir.Path("zuvrate"));
  const std::string result = dir.Path("zuvrate/APPLIEDQZT.dat");
  testsupport::PlantLink(secret, result);
  RewriteAppliedResultFile(result);
  // No line of the file of ours is written anywhere: the link stays as it was planted.
  EXPECT_EQ(testsupport::EntryKind(result), S_IFLNK);
  EXPECT_EQ(dir.Read("own/notes.txt"), "account|5f4dcc3b5aa765d6\r\nmore\r\n");
  EXPECT_EQ(testsupport::ModeOf(secret), 0600u);
}

}  // namespace
}  // namespace zuv
