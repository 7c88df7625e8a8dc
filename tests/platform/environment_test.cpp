/*
 * Checks environment lookups that treat variable names without regard to case, as Windows does,
 * preferring an exact spelling when two exist, and that answer Windows variables such as TEMP,
 * WINDIR or USERNAME from host settings when the environment lacks them. Host name helpers are
 * checked against gethostname.
 */
#include "platform/environment.h"

#include <gtest/gtest.h>
#include <strings.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/paths.h"
#include "support/temp_dir.h"

namespace {

using namespace platform;
using testsupport::ScopedEnv;

// A name differing only in case finds the variable; a shorter prefix or an empty name finds
// nothing.
TEST(Environment, NamesCompareWithoutCase) {
  ScopedEnv var("ZuvTestVar", "value one");
  EXPECT_EQ(GetEnvVar("ZUVTESTVAR"), "value one");
  EXPECT_EQ(GetEnvVar("zuvtestvar"), "value one");
  EXPECT_FALSE(GetEnvVar("ZuvTestVa").has_value());
  EXPECT_FALSE(GetEnvVar("").has_value());
}

TEST(Environment, ExactNameWinsOverOtherCase) {
  ScopedEnv lower("zuvtwin", "lower");
  ScopedEnv upper("ZUVTWIN", "upper");
  EXPECT_EQ(GetEnvVar("ZUVTWIN"), "upper");
  EXPECT_EQ(GetEnvVar("zuvtwin"), "lower");
}

// Setting replaces each other-case spelling, so only the new exact name remains.
TEST(Environment, SetReplacesAnyCaseAndUnsetRemovesAll) {
  ScopedEnv a("zuvset", "old");
  ScopedEnv b("ZuvSet", "old too");
  SetEnvVar("ZUVSET", "new");
  EXPECT_EQ(std::getenv("zuvset"), nullptr);
  EXPECT_EQ(std::getenv("ZuvSet"), nullptr);
  EXPECT_STREQ(std::getenv("ZUVSET"), "new");
  EXPECT_EQ(GetEnvVar("zuvSET"), "new");

  SetEnvVar("ZUVSET", "");
  EXPECT_EQ(GetEnvVar("ZuvSet"), "");  // an empty value is kept, not removed

  UnsetEnvVar("zuvset");
  EXPECT_FALSE(GetEnvVar("ZUVSET").has_value());
}

// With the Windows names unset, TEMP and TMP come from TMPDIR and LOCALAPPDATA from XDG_DATA_HOME,
// whose trailing separator is cut.
TEST(Environment, WindowsVariablesAnsweredFromTheHost) {
  testsupport::TempDir temp;
  const std::string tmp = temp.Path() + "tmp";
  ScopedEnv tmpdir("TMPDIR", tmp.c_str());
  ScopedEnv data("XDG_DATA_HOME", temp.Path().c_str());
  ScopedEnv noTemp("TEMP", nullptr);
  ScopedEnv noTmp("TMP", nullptr);
  ScopedEnv noWin("WINDIR", nullptr);
  ScopedEnv noLocal("LOCALAPPDATA", nullptr);
  ScopedEnv noUser("USERNAME", nullptr);
  ScopedEnv noComputer("COMPUTERNAME", nullptr);

  EXPECT_EQ(GetEnvVar("TEMP"), tmp);  // no trailing separator, as Windows gives it
  EXPECT_EQ(GetEnvVar("tmp"), tmp);
  EXPECT_EQ(GetEnvVar("WinDir"), "C:\\Windows");
  EXPECT_EQ(GetEnvVar("LocalAppData"), temp.Path().substr(0, temp.Path().size() - 1));
  EXPECT_EQ(GetEnvVar("UserName"), HostUserName());
  EXPECT_EQ(GetEnvVar("COMPUTERNAME"), HostComputerName());

  // A variable the environment does have is not overridden.
  ScopedEnv temp2("TEMP", "/elsewhere");
  EXPECT_EQ(GetEnvVar("Temp"), "/elsewhere");
}

TEST(Environment, HostNames) {
  EXPECT_FALSE(HostUserName().empty());
  const std::string computer = HostComputerName();
  EXPECT_FALSE(computer.empty());
  EXPECT_EQ(computer.find('.'), std::string::npos);
  // The computer name is the short host name in upper case, so its start matches gethostname when
  // case is ignored.
  for (char c : computer) EXPECT_FALSE(c >= 'a' && c <= 'z') << computer;
  char host[256] = {};
  // One byte less than the buffer keeps the zeroed last byte as the terminator.
  gethostname(host, sizeof host - 1);
  EXPECT_TRUE(::strncasecmp(host, computer.c_str(), computer.size()) == 0);
  EXPECT_FALSE(HostDomainName().empty());
  EXPECT_NE(HostDomainName(), "(none)");
}

}  // namespace
