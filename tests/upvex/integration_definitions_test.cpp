/*
 * Tests the integration list read from two INI layers in one data folder: CvIntgrd.ini holds the
 * defaults, and CvIntgra.ini holds local values that win over them. TIntegrations loads when
 * constructed and on SetDataPath. The [Available] list gives item ids, [Type Sections] maps an id
 * to its section, and that section's keys fill a TIntegrationItem, with %NAME% environment
 * references expanded. UpdateItem writes only to the application layer. LaunchTest starts a real
 * child program that records its arguments and then writes a marker file; Arguments waits for that
 * marker before it reads the record.
 */
#include "upvex/integration_definitions.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/routine_registry.h"
#include "platform/registry.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

namespace zuv {
namespace {

using testsupport::ChildProgram;
using testsupport::ScopedEnv;
using testsupport::TempDir;

// Entries of [Available] are read in order until an id of 0, so 4=9 and its section are never
// reached. Id 7 has no section in [Type Sections]. InUse=yes shows that only "1" counts as true,
// and CallProgInfoRegValueIsFileName is left out to show its default.
constexpr const char* kDefaults =
    "[Available]\r\n1=3\r\n2=7\r\n3=0\r\n4=9\r\n"
    "[Type Sections]\r\n3=AgencyOne\r\n9=Never\r\n"
    "[AgencyOne]\r\n"
    "IntegrationType=0\r\nInUse=yes\r\nTwoWay=1\r\nLOBIndicator=12\r\nDirectAccessOnly=1\r\n"
    "Description=Agency One\r\nExportFilePath=%ZUVTESTDIR%\\out\\\r\nExportFileName=quote.dat\r\n"
    "ImportFilePath=%ZUVTESTDIR%\\in\\\r\nImportFileName=result.dat\r\n"
    "TwoWayWriteSpecific=1\r\nCallExportProgram=1\r\nCallIntegrationProgram=0\r\n"
    "CallProgInfoIni=agency.ini\r\nCallProgInfoIniSection=Paths\r\nCallProgInfoIniIdentifier=Home\r\n"
    "CallProgName=%ZUVTESTDIR%\\import.exe\r\nCallProgParameters=/f %FILENAME%\r\n"
    "CallProgParametersTwoWay=/two %FILENAME%\r\nCallProgParametersRunTime=/r=%RESULTFILE%\r\n"
    "CallCVDesktopProgramName=desk.exe\r\nCallCVDesktopParameters=/d\r\nDesktopLinkName=Desk\r\n"
    "ShowExportLocationDialog=1\r\nCallProgInfoRegRoot=HKEY_LOCAL_MACHINE\r\n"
    "CallProgInfoRegKey=Software\\Agency\r\nCallProgInfoRegValue=Path\r\n"
    "ExportFileNameNoEdit=1\r\nExportFilePathNoEdit=0\r\nUserSettings=1\r\n"
    "SettingsApp=setup.exe\r\nSettingsParams=/s\r\nQuorinWait=1\r\n";

class IntegrationDefinitionsTest : public ::testing::Test {
 protected:
  std::string DataPath() const { return data_.Path(); }
  void WriteDefaults(std::string_view text) const { data_.Write("CvIntgrd.ini", text); }
  void WriteApplication(std::string_view text) const { data_.Write("CvIntgra.ini", text); }
  std::string Application() const { return data_.Read("CvIntgra.ini"); }

  TempDir data_;
  // Set for the test's life, so %ZUVTESTDIR% in the defaults expands to C:\Agency.
  ScopedEnv testDir_{"ZUVTESTDIR", "C:\\Agency"};
};

TEST_F(IntegrationDefinitionsTest, ReadsTheListUpToTheFirstEndAndEveryKey) {
  WriteDefaults(kDefaults);
  WriteApplication("[AgencyOne]\r\nDescription=Agency One (local)\r\n");
  TIntegrations list(DataPath());

  ASSERT_EQ(list.Count(), 2);  // the entry after "3=0" is never read
  const TIntegrationItem& one = *list.GetItemByIndex(0);
  EXPECT_EQ(one.ID, 3);
  EXPECT_EQ(one.IntegrationType, etClipboard);  // a type of 0 keeps the id's
  EXPECT_EQ(one.Section, "AgencyOne");
  EXPECT_FALSE(one.InUse);  // only "1" is true
  EXPECT_TRUE(one.TwoWay);
  EXPECT_EQ(one.LOBIndicator, 12);
  EXPECT_TRUE(one.DirectAccessOnly);
  EXPECT_EQ(one.Description, "Agency One (local)");  // the application layer wins
  EXPECT_EQ(one.ExportFilePath, "C:\\Agency\\out\\");
  EXPECT_EQ(one.ExportFileName, "quote.dat");
  // Path and name are joined as stored; the stored path already ends in a backslash.
  EXPECT_EQ(one.GetFullExportFileName(), "C:\\Agency\\out\\quote.dat");
  EXPECT_EQ(one.GetFullImportFileName(), "C:\\Agency\\in\\result.dat");
  EXPECT_TRUE(one.TwoWayWriteSpecifiedFile);
  EXPECT_TRUE(one.CallExportProgram);
  EXPECT_FALSE(one.CallIntegrationProgram);
  EXPECT_EQ(one.InfoIniName, "agency.ini");
  EXPECT_EQ(one.IniSection, "Paths");
  EXPECT_EQ(one.IniIdentifier, "Home");
  // Environment references in the program name are expanded like those in the paths.
  EXPECT_EQ(one.ExportProgramName, "C:\\Agency\\import.exe");
  EXPECT_EQ(one.ExportProgramParams, "/f %FILENAME%");  // unknown names stay as written
  EXPECT_EQ(one.ExportProgramParamsForTwoWay, "/two %FILENAME%");
  EXPECT_EQ(one.ExportProgramParamsRunTime, "/r=%RESULTFILE%");
  EXPECT_EQ(one.CallCVDesktopProgramName, "desk.exe");
  EXPECT_EQ(one.CallCVDesktopParameters, "/d");
  EXPECT_EQ(one.DesktopLinkName, "Desk");
  EXPECT_TRUE(one.ShowExportLocationDialog);
  EXPECT_EQ(one.RegRoot, "HKEY_LOCAL_MACHINE");
  EXPECT_EQ(one.RegKey, "Software\\Agency");
  EXPECT_EQ(one.RegValue, "Path");
  EXPECT_TRUE(one.RegValueIsFileName);  // missing reads as true
  EXPECT_TRUE(one.ExportFileNameNoEdit);
  EXPECT_FALSE(one.ExportFilePathNoEdit);
  EXPECT_TRUE(one.UserSettings);
  EXPECT_EQ(one.SettingsApp, "setup.exe");
  EXPECT_EQ(one.SettingsParams, "/s");
  EXPECT_TRUE(one.QuorinWait);

  // An id without a section name keeps only its id and type.
  const TIntegrationItem& bare = *list.GetItemByIndex(1);
  EXPECT_EQ(bare.ID, 7);
  EXPECT_EQ(bare.IntegrationType, etInsoft);
  EXPECT_EQ(bare.Section, "");
  // Without a section there is no key set to default from, so this flag stays false, unlike the
  // missing key in a present section above.
  EXPECT_FALSE(bare.RegValueIsFileName);
  EXPECT_EQ(bare.Description, "");
}

TEST_F(IntegrationDefinitionsTest, FindsItemsByTypeIdAndName) {
  // Three ids load: 3 with section AgencyOne, 7 with none, and 266, whose section is found through
  // its low byte. The Applied section also turns RegValueIsFileName off.
  WriteDefaults(
      "[Available]\r\n1=3\r\n2=7\r\n3=266\r\n"
      "[Type Sections]\r\n3=AgencyOne\r\n10=Applied\r\n"
      "[AgencyOne]\r\nDescription=One\r\n"
      "[Applied]\r\nIntegrationType=15\r\nCallProgInfoRegValueIsFileName=0\r\n");
  TIntegrations list(DataPath());
  ASSERT_EQ(list.Count(), 3);

  // Id 266 has the low byte 10; its own IntegrationType key then overrides it.
  TIntegrationItem* applied = list.GetItemByID(266);
  ASSERT_NE(applied, nullptr);
  EXPECT_EQ(applied->IntegrationType, etXML);
  EXPECT_FALSE(applied->RegValueIsFileName);
  EXPECT_EQ(list.GetItemByType(etXML), applied);
  // Name lookup compares section names without regard to case.
  EXPECT_EQ(list.GetItemByName("APPLIED"), applied);
  EXPECT_EQ(list.GetItemByName("agencyone"), list.GetItemByID(3));
  // An empty name finds the item whose section is empty, here id 7.
  EXPECT_EQ(list.GetItemByName(""), list.GetItemByID(7));
  EXPECT_EQ(list.GetItemByName("Other"), nullptr);
  // Ids are matched whole: 10 is only the low byte of 266, so no item has that id.
  EXPECT_EQ(list.GetItemByID(10), nullptr);
  // Type lookup sees the type after the key's override, and no item ends up with etApplied.
  EXPECT_EQ(list.GetItemByType(etApplied), nullptr);
  // An index past either end of a non-empty list raises EListError.
  EXPECT_THROW(list.GetItemByIndex(3), EListError);
  EXPECT_THROW(list.GetItemByIndex(-1), EListError);
}

TEST_F(IntegrationDefinitionsTest, EmptyOrMissingDefinitionFiles) {
  // Without CvIntgrd.ini in the folder, the constructor raises.
  EXPECT_THROW(TIntegrations{DataPath()}, platform::Exception);

  // An empty defaults file loads with no items. Indexing into that empty list raises the
  // platform::Exception checked below, with its own message.
  WriteDefaults("");
  TIntegrations list(DataPath());
  EXPECT_EQ(list.Count(), 0);
  try {
    list.GetItemByIndex(0);
    FAIL() << "no exception";
  } catch (const platform::Exception& e) {
    EXPECT_STREQ(e.what(), "No integration items in list on GetByIndex");
  }
  // The application layer is made when missing.
  EXPECT_TRUE(std::filesystem::exists(data_.Path("CvIntgra.ini")));

  // A list built without a data path loads nothing, and UpdateItem refuses to write without one.
  TIntegrations none;
  EXPECT_EQ(none.Count(), 0);
  try {
    none.UpdateItem(TIntegrationItem{});
    FAIL() << "no exception";
  } catch (const platform::Exception& e) {
    EXPECT_STREQ(e.what(), "Data path to integration definition file not specified");
  }
}

TEST_F(IntegrationDefinitionsTest, DataPathChangeReloads) {
  TempDir other;
  // This folder holds only a defaults layer listing the single id 5.
  other.Write("CvIntgrd.ini", "[Available]\r\n1=5\r\n");
  WriteDefaults(kDefaults);
  TIntegrations list(DataPath());
  ASSERT_EQ(list.Count(), 2);
  // SetDataPath reloads from the new folder at once, dropping the old items.
  list.SetDataPath(other.Path());
  EXPECT_EQ(list.DataPath(), other.Path());
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.GetItemByIndex(0)->ID, 5);
  // An empty path gives an empty list instead of raising, unlike a folder that lacks CvIntgrd.ini.
  list.SetDataPath("");
  EXPECT_EQ(list.Count(), 0);

  // A folder named without its closing separator still means the files inside it.
  std::string bare = DataPath();
  // DataPath() ends in a separator; without it the two files must still be found inside the
  // folder.
  bare.pop_back();
  EXPECT_EQ(TIntegrations(bare).Count(), 2);
}

TEST_F(IntegrationDefinitionsTest, UpdateStoresOnlyTheExportLocation) {
  ScopedEnv temp("TEMP", "C:\\Temp");
  WriteDefaults(
      "[Available]\r\n1=3\r\n[Type Sections]\r\n3=AgencyOne\r\n"
      "[AgencyOne]\r\nIntegrationType=4\r\nDescription=Agency One\r\n"
      "ExportFilePath=%TEMP%\\out\\\r\nExportFileName=quote.dat\r\nInUse=1\r\n");
  // The application layer overrides Description, InUse, ExportFileName and IntegrationType; type 6
  // reads as etSpecialAgent.
  WriteApplication(
      "[AgencyOne]\r\nDescription=Local name\r\nInUse=0\r\nExportFileName=local.dat\r\n"
      "IntegrationType=6\r\n");
  const std::string defaults = data_.Read("CvIntgrd.ini");
  {
    TIntegrations list(DataPath());
    TIntegrationItem item;
    // Changes made to this copy reach the files only through UpdateItem.
    item.Assign(*list.GetItemByName("AgencyOne"));
    EXPECT_EQ(item.ExportFilePath, "C:\\Temp\\out\\");
    EXPECT_EQ(item.IntegrationType, etSpecialAgent);
    item.Description = "Changed in memory";
    item.ExportFileName = "quote.dat";  // back to the default
    list.UpdateItem(item);
  }
  // The defaults layer stays byte for byte as it was.
  EXPECT_EQ(data_.Read("CvIntgrd.ini"), defaults);
  // The expanded path differs from the default layer's text, so it is stored; every other key
  // but IntegrationType leaves the application layer.
  EXPECT_EQ(Application(),
            "[AgencyOne]\r\nIntegrationType=6\r\nExportFilePath=C:\\Temp\\out\\\r\n\r\n");

  TIntegrations again(DataPath());
  const TIntegrationItem& item = *again.GetItemByIndex(0);
  // After reloading, the keys removed from the application layer fall back to the defaults: the
  // default description comes back, and InUse reads true from InUse=1.
  EXPECT_EQ(item.Description, "Agency One");
  EXPECT_TRUE(item.InUse);
  EXPECT_EQ(item.ExportFileName, "quote.dat");
  EXPECT_EQ(item.ExportFilePath, "C:\\Temp\\out\\");
}

TEST(IntegrationItemTest, AssignKeepsTheDesktopLinkOfTheTarget) {
  TIntegrationItem source;
  source.ID = 11;
  source.Section = "ASI";
  source.ExportProgramName = "asi.exe";
  source.CallCVDesktopParameters = "/from";
  source.DesktopLinkName = "From";
  source.QuorinWait = true;
  // The target's own desktop parameters and link name must survive Assign, while every other field
  // shown takes the source's value.
  TIntegrationItem target;
  target.CallCVDesktopParameters = "/mine";
  target.DesktopLinkName = "Mine";
  target.Assign(source);
  EXPECT_EQ(target.ID, 11);
  EXPECT_EQ(target.Section, "ASI");
  EXPECT_EQ(target.ExportProgramName, "asi.exe");
  EXPECT_TRUE(target.QuorinWait);
  EXPECT_EQ(target.CallCVDesktopParameters, "/mine");
  EXPECT_EQ(target.DesktopLinkName, "Mine");
}

// Program starts: the real child program records its arguments, then writes a marker file
// that tells the test the record is complete.
class LaunchTest : public ::testing::Test {
 protected:
  // The child's folder keeps a trailing '/' so a bare program name can be joined to it. Both start
  // flags are turned on, so each test switches off only what it needs.
  void SetUp() override {
    const std::filesystem::path child(ChildProgram());
    childFolder_ = child.parent_path().string() + "/";
    childName_ = child.filename().string();
    item_.Description = "Agency One";
    item_.ExportFilePath = "C:\\Agency\\out\\";
    item_.CallExportProgram = true;
    item_.CallIntegrationProgram = true;
  }

  // Parameters that make the child record its arguments.
  std::string Record() const { return "args " + work_.Path("args.txt"); }
  // Makes the child write 1 to the marker file; it always follows Record() in the parameter
  // strings below.
  std::string Done() const { return "write " + work_.Path("done") + " 1"; }

  // The recorded arguments after the program name, or "(not started)".
  std::string Arguments() const {
    // No marker within the wait means the program never started.
    if (!testsupport::WaitForFile(work_.Path("done"))) return "(not started)";
    std::string text = work_.Read("args.txt");
    // The first recorded line is the program name; everything after the first newline is the
    // arguments, one per line.
    return text.substr(text.find('\n') + 1);
  }

  TempDir work_;
  TempDir maker_;
  ScopedEnv xdg_{"XDG_DATA_HOME", maker_.Path().c_str()};
  std::string childFolder_;
  std::string childName_;
  TIntegrationItem item_;
};

TEST_F(LaunchTest, PlaceholdersFillTheParametersAndTheUsedRunTimeParameters) {
  item_.ExportProgramName = ChildProgram();
  item_.ExportProgramParams = Record() + " file=%FILENAME% /p=%EXPORTFILEPATH%";
  item_.ExportProgramParamsRunTime = "/r=%RESULTFILE% " + Done();
  // One-way start: %FILENAME% becomes the export file and %EXPORTFILEPATH% the item's
  // ExportFilePath. The run-time parameters are appended, split on spaces like the rest.
  // %RESULTFILE% is empty because no result file is given, which leaves "/r=".
  LaunchIntegrationProgram(false, item_, "C:\\Agency\\out\\q.dat", "");
  EXPECT_EQ(Arguments(), "args\n" + work_.Path("args.txt") +
                             "\nfile=C:\\Agency\\out\\q.dat\n/p=C:\\Agency\\out\\\n/r=\nwrite\n" +
                             work_.Path("done") + "\n1\n");
}

TEST_F(LaunchTest, RunTimeParametersWithOnlyPlaceholdersFoundBeforeAreNotAppended) {
  item_.TwoWay = true;
  item_.ExportProgramName = ChildProgram();
  item_.ExportProgramParams = "one-way parameters";
  item_.ExportProgramParamsForTwoWay = Record() + " %FILENAME% %RESULTFILE% " + Done();
  item_.ExportProgramParamsRunTime = "/never %FILENAME%";
  // A two-way start uses ExportProgramParamsForTwoWay instead of the one-way string. The run-time
  // string's only placeholder, %FILENAME%, already appears there, so that string is dropped.
  LaunchIntegrationProgram(true, item_, "q.dat", "r.dat");
  EXPECT_EQ(Arguments(), "args\n" + work_.Path("args.txt") + "\nq.dat\nr.dat\nwrite\n" +
                             work_.Path("done") + "\n1\n");
}

TEST_F(LaunchTest, ItemThirteenHasBuiltInParameters) {
  item_.ID = 13;
  item_.ExportProgramName = ChildProgram();
  item_.ExportProgramParamsRunTime = "%RESULTFILE% " + Record() + " " + Done();
  LaunchIntegrationProgram(false, item_, "q.dat", "r.dat");
  // Id 13 puts fixed arguments first, naming the export file with a trailing comma, even though
  // ExportProgramParams is not set. The run-time parameters follow, with %RESULTFILE% as r.dat.
  EXPECT_EQ(Arguments(), "file=q.dat,\ntitle=SIS\nImport\nof\nCorvana\nQuote,\n/dc,\n/del\nr.dat\nargs\n" +
                             work_.Path("args.txt") + "\nwrite\n" + work_.Path("done") + "\n1\n");
}

TEST_F(LaunchTest, NothingStartsWhenTheItemDoesNotAskForIt) {
  item_.ExportProgramName = ChildProgram();
  item_.ExportProgramParams = Record() + " " + Done();
  item_.CallExportProgram = false;
  LaunchIntegrationProgram(false, item_, "q.dat", "");
  item_.CallExportProgram = true;
  item_.CallIntegrationProgram = false;
  // With one of the two start flags cleared in each of these calls, neither call starts the
  // program.
  LaunchIntegrationProgram(true, item_, "q.dat", "");
  // Absence cannot be waited for, so a fixed pause gives a wrongly started program time to write
  // its marker.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(std::filesystem::exists(work_.Path("done")));
}

TEST_F(LaunchTest, LocationFromAnIniFile) {
  // The ini value is the child's folder, and the bare ExportProgramName is joined to it to find
  // the program.
  work_.Write("agency.ini", "[Paths]\r\nHome=" + childFolder_ + "\r\n");
  item_.InfoIniName = work_.Path("agency.ini");
  item_.IniSection = "Paths";
  item_.IniIdentifier = "Home";
  item_.ExportProgramName = childName_;
  item_.ExportProgramParams = Record() + " %FILENAME% " + Done();
  LaunchIntegrationProgram(false, item_, "q.dat", "");
  EXPECT_EQ(Arguments(), "args\n" + work_.Path("args.txt") + "\nq.dat\nwrite\n" +
                             work_.Path("done") + "\n1\n");
}

TEST_F(LaunchTest, LocationFromTheRegistry) {
  struct Case {
    const char* regRoot;
    platform::RegistryRoot storedUnder;
    bool valueIsFileName;
  };
  // Root names match in any case, and HKEY_CLASSES_ROOT is read where CurrentUser values are
  // stored. When RegValueIsFileName is set, the value names a file (here an agency.exe that does
  // not exist) and only its folder is used. Otherwise the value is the folder itself.
  const Case cases[] = {
      {"hkey_local_machine", platform::RegistryRoot::LocalMachine, true},
      {"HKEY_CLASSES_ROOT", platform::RegistryRoot::CurrentUser, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.regRoot);
    // The previous case's marker is removed so Arguments waits for this case's marker.
    std::filesystem::remove(work_.Path("done"));
    platform::RegistryKey key;
    ASSERT_TRUE(key.Open(c.storedUnder, "Software\\Agency", true));
    ASSERT_TRUE(key.WriteString("Path", c.valueIsFileName ? childFolder_ + "agency.exe" : childFolder_));
    TIntegrationItem item = item_;
    item.RegRoot = c.regRoot;
    item.RegKey = "Software\\Agency";
    item.RegValue = "Path";
    item.RegValueIsFileName = c.valueIsFileName;
    item.ExportProgramName = childName_;
    item.ExportProgramParams = Record() + " %FILENAME% " + Done();
    LaunchIntegrationProgram(false, item, "q.dat", "");
    EXPECT_EQ(Arguments(), "args\n" + work_.Path("args.txt") + "\nq.dat\nwrite\n" +
                               work_.Path("done") + "\n1\n");
    // Removing the stored registry file keeps this value from reaching the next case or test.
    std::filesystem::remove(platform::RegistryFilePath(c.storedUnder));
  }
}

TEST_F(LaunchTest, MissingLocationOrProgramIsReported) {
  auto message = [&](TIntegrationItem item) -> std::string {
    try {
      LaunchIntegrationProgram(false, item, "q.dat", "");
    } catch (const platform::Exception& e) {
      return e.what();
    }
    return "(no exception)";
  };
  TIntegrationItem noKey = item_;  // the registry key does not exist: no location
  noKey.RegRoot = "HKEY_LOCAL_MACHINE";
  noKey.RegKey = "Software\\Nobody";
  noKey.ExportProgramName = childName_;
  // The message shows the location and the program name found, each left empty when missing.
  EXPECT_EQ(message(noKey),
            "Cannot launch export program for Agency One. Launch program info missing.\r\n\r\n"
            " Loc = \r\nProg = " + childName_);

  TIntegrationItem noProgram = item_;
  work_.Write("agency.ini", "[Paths]\r\nHome=" + childFolder_ + "\r\n");
  noProgram.InfoIniName = work_.Path("agency.ini");
  noProgram.IniSection = "Paths";
  noProgram.IniIdentifier = "Home";
  // An ini location without a program name reports an empty Prog.
  EXPECT_EQ(message(noProgram),
            "Cannot launch export program for Agency One. Launch program info missing.\r\n\r\n"
            " Loc = " + childFolder_ + "\r\nProg = ");

  // With both found, a program missing from the folder is reported under its joined path.
  noProgram.ExportProgramName = "missing.exe";
  EXPECT_EQ(message(noProgram),
            "Cannot launch export program for Agency One. Program not found.\r\n\r\n"
            "Program = " + childFolder_ + "missing.exe");

  // With no location source, the program name is used as given and is still checked for existence.
  TIntegrationItem plain = item_;
  plain.ExportProgramName = work_.Path("missing.exe");
  EXPECT_EQ(message(plain),
            "Cannot launch export program for Agency One. Program not found.\r\n\r\n"
            "Program = " + work_.Path("missing.exe"));
}

}  // namespace
}  // namespace zuv
