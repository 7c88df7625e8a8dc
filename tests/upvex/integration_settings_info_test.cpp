/*
 * Checks how ReadIniValue finds and reads one value of an INI file, and how
 * TIntegrationSettingsInfo answers a vendor's in-use flag, Quorin-wait flag and ID from the
 * definitions file in a rater folder's Data subfolder. Each fixture points XDG_DATA_HOME at a
 * temporary home. ReadIniValueTest also points ZUV_DRIVE_C at a temporary drive, so every file a
 * bare name can reach lies inside the test's own folder. Section and key names are expected to
 * match in any case, and a missing key or file reads as an empty string.
 */
#include "upvex/integration_settings_info.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/paths.h"
#include "support/temp_dir.h"
#include "upvex/integration_run.h"

namespace zuv {
namespace {

using testsupport::ScopedEnv;
using testsupport::TempDir;

class ReadIniValueTest : public ::testing::Test {
 protected:
  // Back to the test's own folder, whatever a test changed.
  ~ReadIniValueTest() override { platform::SetCurrentDir(savedDir_); }

  TempDir dir_;
  // The maker's folder is sought under this home, so the test decides whether that folder exists.
  ScopedEnv home_{"XDG_DATA_HOME", dir_.Path("home").c_str()};
  // Given no value, so a setting of the machine running the tests cannot take part in the lookup.
  ScopedEnv localAppData_{"LocalAppData", nullptr};
  ScopedEnv driveC_{"ZUV_DRIVE_C", dir_.Path("drive_c").c_str()};
  // Taken when the fixture is built, before any test changes folder; the destructor body runs
  // before dir_ is destroyed, so the current folder leaves the temporary tree before that tree is
  // removed.
  std::string savedDir_ = platform::GetCurrentDir();
};

// Each copy written is nearer in the search order than the one before it, so each expectation
// shows the newest copy winning over the older ones.
TEST_F(ReadIniValueTest, BareNamesAreSoughtHereThenInTheMakersFolderThenInWindows) {
  dir_.Write("drive_c/Windows/corvana.ini", "[Version Info]\r\nLocation=from windows\r\n");
  EXPECT_EQ(ReadIniValue("corvana.ini", "Version Info", "Location"), "from windows");
  dir_.Write("home/Harwelt Software/corvana.ini", "[Version Info]\r\nLocation=from maker\r\n");
  // Section and key are given in other cases than the file's and still match.
  EXPECT_EQ(ReadIniValue("corvana.ini", "version info", "LOCATION"), "from maker");
  dir_.Write("here/corvana.ini", "[Version Info]\r\nLocation=from here\r\n");
  ASSERT_TRUE(platform::SetCurrentDir(dir_.Path("here")));
  EXPECT_EQ(ReadIniValue("corvana.ini", "Version Info", "Location"), "from here");
  EXPECT_EQ(ReadIniValue("corvana.ini", "Version Info", "Missing"), "");
  // The maker's folder counts when it exists, also without the file in it.
  ASSERT_TRUE(platform::SetCurrentDir(dir_.Path()));
  // The current folder now holds no copy, the maker's folder exists but is empty, and the Windows
  // copy is still there; the empty result shows the search stops at the maker's folder.
  std::filesystem::remove(dir_.Path("home/Harwelt Software/corvana.ini"));
  EXPECT_EQ(ReadIniValue("corvana.ini", "Version Info", "Location"), "");
}

// A full path is read only where it points; a file of the same name in the maker's folder is not
// taken instead.
TEST_F(ReadIniValueTest, FullPathsThatDoNotExistReadNothing) {
  dir_.Write("home/Harwelt Software/c5_user.ver", "[General]\r\nLongACTID=elsewhere\r\n");
  EXPECT_EQ(ReadIniValue(dir_.Path("rater/c5_user.ver"), "General", "LongACTID"), "");
  dir_.Write("rater/c5_user.ver", "[General]\r\nLongACTID=ab4711\r\n");
  EXPECT_EQ(ReadIniValue(dir_.Path("rater/c5_user.ver"), "General", "LongACTID"), "ab4711");
}

class SettingsInfoTest : public ::testing::Test {
 protected:
  // [Available] lists IDs 5 and 6, and [Type Sections] maps them to the sections that hold each
  // vendor's flags.
  void WriteDefinitions() const {
    dir_.Write("Data/CvIntgrd.ini",
               "[Available]\r\n1=5\r\n2=6\r\n[Type Sections]\r\n5=VendorA\r\n6=VendorB\r\n"
               "[VendorA]\r\nInUse=1\r\nQuorinWait=1\r\n[VendorB]\r\nInUse=0\r\n");
  }
  std::string Rater() const { return dir_.Path(); }

  TempDir dir_;
  ScopedEnv home_{"XDG_DATA_HOME", dir_.Path("home").c_str()};
};

TEST_F(SettingsInfoTest, DefinitionsListAnswersForTheVendorInAnyCase) {
  WriteDefinitions();
  // VENDORA finds section VendorA, and its ID 5 comes from the Type Sections entry that names it.
  const TIntegrationSettingsInfo a(Rater(), "VENDORA");
  EXPECT_TRUE(a.getIsInUse());
  EXPECT_TRUE(a.getQuorinWait());
  EXPECT_EQ(a.getID(), 5);
  const TIntegrationSettingsInfo b(Rater(), "vendorb");
  EXPECT_FALSE(b.getIsInUse());
  EXPECT_FALSE(b.getQuorinWait());
  EXPECT_EQ(b.getID(), 6);
  // Rater() ends in a separator, so the Data path is appended without one.
  EXPECT_EQ(TIntegrationSettingsInfo::GetQualifiedFileName(Rater()), Rater() + "Data/CvIntgrd.ini");
  // A vendor absent from the definitions list is an error, not an empty answer.
  EXPECT_THROW(TIntegrationSettingsInfo(Rater(), "VENDORC"), ECallRate);
}

// Only the older file exists here, so it is the one chosen, and it has no [Available] list.
TEST_F(SettingsInfoTest, OldFileAnswersEveryVendor) {
  dir_.Write("Data/CvIntgr8.Ini",
             "[Type Sections]\r\n3=Other\r\n9=VendorA\r\n[VENDORA]\r\nInUse=1\r\nQuorinWait=0\r\n");
  EXPECT_EQ(TIntegrationSettingsInfo::GetQualifiedFileName(Rater()), Rater() + "Data/CvIntgr8.Ini");
  const TIntegrationSettingsInfo a(Rater(), "VendorA");
  EXPECT_TRUE(a.getIsInUse());
  EXPECT_FALSE(a.getQuorinWait());
  EXPECT_EQ(a.getID(), 9);
  // From the older file an unknown vendor raises nothing: it reads as not in use, with ID 0.
  const TIntegrationSettingsInfo unknown(Rater(), "Nobody");
  EXPECT_FALSE(unknown.getIsInUse());
  EXPECT_EQ(unknown.getID(), 0);
}

// The Data folder exists but holds neither definitions file.
TEST_F(SettingsInfoTest, FolderWithoutDefinitionsRaisesTheStorageError) {
  std::filesystem::create_directories(dir_.Path("Data"));
  try {
    TIntegrationSettingsInfo(Rater(), "VENDORA");
    FAIL() << "no error";
  } catch (const ECallRate&) {
    FAIL() << "not the storage error";
  } catch (const std::exception& error) {
    EXPECT_NE(std::string(error.what()).find("CvIntgrd.ini"), std::string::npos) << error.what();
  }
}

}  // namespace
}  // namespace zuv
