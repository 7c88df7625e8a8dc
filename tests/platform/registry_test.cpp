/*
 * Tests a registry emulation that keeps one CRLF text file per root, named after the root, inside
 * the maker's data folder under XDG_DATA_HOME. The fixture points XDG_DATA_HOME at a fresh
 * temporary folder, so each test starts with no stores. The tests cover root naming, owner-only
 * permissions, when Open creates a key, how key paths match, value round trips, rejected names and
 * values, and a store that cannot be read.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "platform/paths.h"
#include "support/temp_dir.h"

namespace {

using namespace platform;
using testsupport::ScopedEnv;
using testsupport::TempDir;

// Every test gets a maker folder of its own.
class RegistryTest : public ::testing::Test {
 protected:
  TempDir home_;
  // Declared after home_, so the temporary folder exists before its path is placed in the
  // environment.
  ScopedEnv data_{"XDG_DATA_HOME", home_.Path().c_str()};

  // Reads a root's raw store file, so tests can check the exact on-disk format.
  std::string StoreText(RegistryRoot root) { return home_.Read("Harwelt Software/" + RegistryRootName(root) + ".reg"); }
};

TEST_F(RegistryTest, OneFilePerRootInTheMakerFolder) {
  EXPECT_EQ(RegistryRootName(RegistryRoot::LocalMachine), "HKEY_LOCAL_MACHINE");
  EXPECT_EQ(RegistryRootName(RegistryRoot::CurrentUser), "HKEY_CURRENT_USER");
  EXPECT_EQ(RegistryRootName(RegistryRoot::ClassesRoot), "HKEY_CLASSES_ROOT");
  EXPECT_EQ(RegistryRootName(RegistryRoot::Users), "HKEY_USERS");
  EXPECT_EQ(RegistryRootName(RegistryRoot::CurrentConfig), "HKEY_CURRENT_CONFIG");
  EXPECT_EQ(RegistryFilePath(RegistryRoot::LocalMachine), MakerDataFolder() + "HKEY_LOCAL_MACHINE.reg");
  EXPECT_EQ(HostPath(MakerDataFolder()), home_.Path("Harwelt Software/"));
}

// The store holds what programs keep for one person: only that person reads it.
TEST_F(RegistryTest, StoreAndFolderAreForTheirOwnerOnly) {
  // A permissive umask shows that the store narrows permissions itself. The old umask is restored
  // before ASSERT_TRUE, so a failing assertion's early return cannot skip it.
  const mode_t old = umask(022);
  RegistryKey key;
  const bool opened = key.Open(RegistryRoot::CurrentUser, "Software\\Maker", true);
  umask(old);
  ASSERT_TRUE(opened);
  namespace fs = std::filesystem;
  const fs::perms all = fs::perms::all;
  // Masking with perms::all drops set-id and sticky bits before the comparison.
  EXPECT_EQ(fs::status(home_.Path("Harwelt Software")).permissions() & all, fs::perms::owner_all);
  EXPECT_EQ(fs::status(RegistryFilePath(RegistryRoot::CurrentUser)).permissions() & all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(RegistryTest, OpenCreatesAKeyOnlyWhenAsked) {
  RegistryKey key;
  EXPECT_FALSE(key.Open(RegistryRoot::LocalMachine, "SOFTWARE\\Maker\\Rater", false));
  EXPECT_FALSE(key.IsOpen());
  EXPECT_TRUE(key.Open(RegistryRoot::LocalMachine, "SOFTWARE\\Maker\\Rater", true));
  EXPECT_TRUE(key.IsOpen());
  // A new key is written as a bracketed header followed by a blank line, even with no values.
  EXPECT_EQ(StoreText(RegistryRoot::LocalMachine), "[SOFTWARE\\Maker\\Rater]\r\n\r\n");

  RegistryKey same;
  // Key lookup ignores letter case and accepts "/" as a separator, with leading and trailing
  // separators.
  EXPECT_TRUE(same.Open(RegistryRoot::LocalMachine, "/software/maker/rater/", false));
  RegistryKey otherRoot;
  // Each root has its own file, so a key in one root is absent from the others.
  EXPECT_FALSE(otherRoot.Open(RegistryRoot::CurrentUser, "SOFTWARE\\Maker\\Rater", false));
}

TEST_F(RegistryTest, ValuesRoundTripAndMissingOnesReadAsNothing) {
  RegistryKey key;
  ASSERT_TRUE(key.Open(RegistryRoot::LocalMachine, "SOFTWARE\\Maker", true));
  EXPECT_EQ(key.ReadString("Path"), std::nullopt);
  EXPECT_TRUE(key.WriteString("Path", "C:\\Program Files\\Maker\\"));
  // The empty name is the key's default value, stored as "=default value".
  EXPECT_TRUE(key.WriteString("", "default value"));
  EXPECT_TRUE(key.WriteString("Empty", ""));

  RegistryKey other;
  ASSERT_TRUE(other.Open(RegistryRoot::LocalMachine, "Software\\maker", false));
  EXPECT_EQ(other.ReadString("PATH"), "C:\\Program Files\\Maker\\");
  EXPECT_EQ(other.ReadString(""), "default value");
  EXPECT_EQ(other.ReadString("Empty"), "");
  EXPECT_EQ(other.ReadString("Nothing"), std::nullopt);

  // Another key and root keep what was stored before.
  RegistryKey second;
  ASSERT_TRUE(second.Open(RegistryRoot::LocalMachine, "SOFTWARE\\Other", true));
  EXPECT_TRUE(second.WriteString("x", "1"));
  EXPECT_EQ(other.ReadString("Path"), "C:\\Program Files\\Maker\\");
  // Sections keep their creation order and values keep their write order. Writing another key
  // rewrites the file without losing the earlier section.
  EXPECT_EQ(StoreText(RegistryRoot::LocalMachine),
            "[SOFTWARE\\Maker]\r\nPath=C:\\Program Files\\Maker\\\r\n=default value\r\nEmpty=\r\n\r\n"
            "[SOFTWARE\\Other]\r\nx=1\r\n\r\n");
}

TEST_F(RegistryTest, RefusesWhatTheStoreCannotHold) {
  RegistryKey closed;
  EXPECT_FALSE(closed.WriteString("a", "b"));
  EXPECT_EQ(closed.ReadString("a"), std::nullopt);

  RegistryKey key;
  ASSERT_TRUE(key.Open(RegistryRoot::CurrentUser, "K", true));
  // These are rejected because each would break the "name=value" line format.
  EXPECT_FALSE(key.WriteString("a=b", "v"));
  EXPECT_FALSE(key.WriteString(";note", "v"));
  EXPECT_FALSE(key.WriteString("a", "line\nbreak"));
  EXPECT_FALSE(key.Open(RegistryRoot::CurrentUser, "bad\nkey", true));
}

TEST_F(RegistryTest, AnUnreadableStoreOpensNothing) {
  // A folder at the store's path makes the file unreadable, so Open fails even when asked to
  // create.
  std::filesystem::create_directories(home_.Path("Harwelt Software/HKEY_USERS.reg"));
  RegistryKey key;
  EXPECT_FALSE(key.Open(RegistryRoot::Users, "K", true));
  EXPECT_FALSE(key.IsOpen());
}

}  // namespace
