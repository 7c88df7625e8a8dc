/*
 * Tests the layered settings object, with the default and application layers in a temporary
 * program folder and the user layer in the maker's folder under a temporary XDG_DATA_HOME. The
 * fixture points the program path at "Tessaract.exe" in that folder, so every TSettingsObj a test
 * builds takes its layer names from it. Tests write the layer files directly and drive reads and
 * writes through the settings object. Writes stay in memory until UpdateFile, and the disk is then
 * checked by raw reads, by a TzuvDataStorage opened on one layer, or by inode numbers that show
 * whether a file was replaced. The read-only cases run their body in a forked child where a folder
 * is bind-mounted read-only.
 */
#include "foundation/settings.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/data_storage.h"
#include "foundation/scrambler.h"
#include "platform/date_time.h"
#include "platform/exception.h"
#include "platform/paths.h"
#include "support/file_modes.h"
#include "support/message_of.h"
#include "support/temp_dir.h"
#include "support/xml_text.h"

namespace zuv {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;
using testsupport::ScopedEnv;
using testsupport::TempDir;
// Scrambled text may hold "<" or "&": as element text it is escaped.
using testsupport::XmlText;

// The exact bytes of a fresh XML layer with the default root, compared byte for byte: a change to
// its declaration or line endings shows up in the fresh-file and move-aside tests.
constexpr const char* kFreshXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<ZUVSettings>\r\n</ZUVSettings>\r\n";

// The layers live in a temporary program folder (default and application layer) and a
// temporary maker's data folder (user layer). The program is "Tessaract", so the base name
// of the layer files is "Tessara".
class SettingsTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so program_ and dataHome_ exist before dataEnv_ takes
  // dataHome_'s path. The program path is replaced before any settings object is made, because a
  // settings object derives its file name base from it.
  SettingsTest() : dataEnv_("XDG_DATA_HOME", dataHome_.Path().c_str()) {
    savedProgram_ = platform::ProgramPath();
    platform::SetProgramPath(program_.Path("Tessaract.exe"));
  }
  // Restores the path so that tests outside this fixture, such as the read-only ones, do not see
  // this fixture's temporary folder.
  ~SettingsTest() override { platform::SetProgramPath(savedProgram_); }

  // Ends in a slash because UserFile appends names directly. CreateTouchesNoFile compares LocalDir
  // against this exact text.
  std::string UserFolder() const { return dataHome_.Path("Harwelt Software/"); }
  std::string ProgramFile(const std::string& name) const { return program_.Path(name); }
  std::string UserFile(const std::string& name) const { return UserFolder() + name; }
  static std::string Read(const std::string& path) {
    // "(missing)" keeps an absent file apart from an empty INI layer, which reads as "".
    if (!fs::exists(path)) return "(missing)";
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static void Write(const std::string& path, const std::string& bytes) {
    // Makes the parent folders because the maker's folder may not exist yet. Binary mode keeps the
    // "\r\n" line ends exactly as given.
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // Names of the files in a folder that begin with prefix.
  static Strings FilesStartingWith(const std::string& folder, const std::string& prefix) {
    Strings names;
    // Directory order is unspecified, so the names are sorted. rfind at position 0 is a
    // starts-with test.
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind(prefix, 0) == 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // The temporary folders are removed when the fixture ends, and dataEnv_ puts XDG_DATA_HOME back.
  TempDir program_;
  TempDir dataHome_;
  ScopedEnv dataEnv_;
  std::string savedProgram_;
};

// --- Construction and names

TEST_F(SettingsTest, CreateTouchesNoFile) {
  // Building the object makes the maker's folder, but no layer file. The final checks show that
  // querying layer names and changing the storage type create nothing either. The storage type is
  // stNone here, yet the names take ".xml".
  TSettingsObj settings;
  EXPECT_EQ(settings.LocalDir(), UserFolder());
  EXPECT_TRUE(fs::is_directory(UserFolder()));
  EXPECT_EQ(settings.TempDir(), platform::TempFolder());
  EXPECT_EQ(settings.FileNameBase(), ProgramFile("Tessara"));
  EXPECT_EQ(settings.StorageType(), stNone);
  EXPECT_TRUE((settings.SettingsLevel() == TeSettingScopes{ssDefault, ssApplication, ssUser}));
  EXPECT_EQ(settings.RootSection(), "");
  EXPECT_EQ(settings.LayerFileName(ssDefault), ProgramFile("Tessarad.xml"));
  EXPECT_EQ(settings.LayerFileName(ssApplication), ProgramFile("Tessaraa.xml"));
  EXPECT_EQ(settings.LayerFileName(ssUser), UserFile("Tessarau.xml"));
  settings.SetStorageType(stINI);
  EXPECT_EQ(settings.LayerFileName(ssUser), UserFile("Tessarau.ini"));
  EXPECT_TRUE(fs::is_empty(program_.Path()));
  EXPECT_TRUE(fs::is_empty(UserFolder()));
}

TEST_F(SettingsTest, FileNameBaseFolderAndSevenCharacters) {
  // The base keeps at most seven characters of the name without its extension: "Integration.ini"
  // gives "Integra", while "Short.ini" keeps all five. A leading "./" or ".\" resolves against the
  // program folder. A plain relative path such as "Sub/Name.ini" is kept as given.
  TSettingsObj settings;
  const std::string prog = program_.Path();
  struct Case {
    std::string value;
    std::string base;
  };
  for (const Case& c : {Case{"/opt/rater/Integration.ini", "/opt/rater/Integra"},
                        Case{"C:\\Rater\\Data\\CvIntgrd.ini", "C:\\Rater\\Data\\CvIntgr"},
                        Case{"Integration.ini", prog + "Integra"},
                        Case{"Short.ini", prog + "Short"},
                        Case{"Seven77.xml", prog + "Seven77"},
                        Case{".\\Data\\Integration.ini", prog + "Data\\Integra"},
                        Case{"./Data/Upvex.xml", prog + "Data/Upvex"},
                        Case{"Sub/Name.ini", "Sub/Name"}}) {
    settings.SetFileNameBase(c.value);
    EXPECT_EQ(settings.FileNameBase(), c.base) << c.value;
  }
  settings.SetFileNameBase("/opt/rater/Integration.ini");
  // The user layer uses only the name part of the base, placed in the maker's folder: "Integra"
  // plus "u.xml".
  EXPECT_EQ(settings.LayerFileName(ssUser), UserFile("Integrau.xml"));
}

// --- Layered reads

class XmlLayers : public SettingsTest {
 protected:
  // Three layers with overlapping keys. Level is in the default and application layers. Shown is
  // "app" in the application layer and empty in the user layer. Mine is only in the user layer.
  // The attribute Other is only in the application layer.
  void SetUp() override {
    Write(ProgramFile("Tessarad.xml"),
          "<?xml version=\"1.0\"?>\r\n<ZUVSettings>\r\n"
          "<Carrier Timeout=\"30\" Flag=\"1\" Attr=\"from default\">\r\n"
          "  <Url>https://default</Url>\r\n"
          "  <Level>default</Level>\r\n"
          "  <Name>Acme</Name>\r\n"
          "  <Bool>true</Bool>\r\n"
          "  <Number>abc</Number>\r\n"
          "</Carrier>\r\n</ZUVSettings>\r\n");
    Write(ProgramFile("Tessaraa.xml"),
          "<ZUVSettings><Carrier Other=\"app attribute\">"
          "<Level>application</Level><Shown>app</Shown></Carrier></ZUVSettings>");
    Write(UserFile("Tessarau.xml"),
          "<ZUVSettings><Carrier><Shown></Shown><Mine>user</Mine></Carrier></ZUVSettings>");
  }
};

TEST_F(XmlLayers, ReadTakesHighestLayerHoldingTheKey) {
  // A read takes the highest layer that holds the key, searching user, then application, then
  // default. For Level, the user layer lacks it, so the application's value wins. For Shown, the
  // user's empty element wins over "app". An empty result is then replaced by a given fallback, so
  // an empty value and a missing one read alike when a fallback is passed.
  TSettingsObj settings;
  EXPECT_EQ(settings.ReadString("Carrier", "Url"), "https://default");
  EXPECT_EQ(settings.ReadString("Carrier", "Timeout"), "30");  // attribute of the default
  EXPECT_EQ(settings.ReadString("Carrier", "Other"), "");      // attributes above are ignored
  EXPECT_EQ(settings.ReadString("Carrier", "Level"), "application");
  EXPECT_EQ(settings.ReadString("Carrier", "Shown"), "");  // present but empty wins
  EXPECT_EQ(settings.ReadString("Carrier", "Shown", "fallback"), "fallback");
  EXPECT_EQ(settings.ReadString("Carrier", "Mine"), "user");
  EXPECT_EQ(settings.ReadString("ZUVSettings/Carrier", "Mine"), "user");
  EXPECT_EQ(settings.ReadString("Nowhere", "Url"), "");

  EXPECT_FALSE(settings.ReadBool("Carrier", "Bool"));  // only "1" is true
  EXPECT_TRUE(settings.ReadBool("Carrier", "Flag"));
  EXPECT_TRUE(settings.ReadBool("Carrier", "Missing", true));
  // "true" is present and is not "1", so the default of true is not used.
  EXPECT_FALSE(settings.ReadBool("Carrier", "Bool", true));
  EXPECT_EQ(settings.ReadInteger("Carrier", "Timeout"), 30);
  // A value that does not parse as a number gives 0, or the given default: the default stands in
  // for a missing value and an unparseable one alike.
  EXPECT_EQ(settings.ReadInteger("Carrier", "Number"), 0);
  EXPECT_EQ(settings.ReadInteger("Carrier", "Number", 5), 5);
  EXPECT_EQ(settings.ReadInteger("Carrier", "Missing", 5), 5);
  EXPECT_EQ(settings.ReadInteger("Carrier", "Timeout", 5), 30);

  // An empty section is reported with a message. An empty item raises the storage's own error
  // type.
  EXPECT_EQ(MessageOf([&] { settings.ReadString("", "Url"); }),
            "Data path location not specified on ReadData");
  EXPECT_THROW(settings.ReadString("Carrier", ""), EzuvDataStorageError);
}

TEST_F(XmlLayers, DefaultOnlyLevelNeverCreatesOtherFiles) {
  // With only the default level in use, UpdateFile creates neither missing layer. This differs
  // from FreshLayerFiles, where the full level set creates them on the first read.
  fs::remove(ProgramFile("Tessaraa.xml"));
  fs::remove(UserFile("Tessarau.xml"));
  TSettingsObj settings;
  settings.SetSettingsLevel({ssDefault});
  EXPECT_EQ(settings.ReadString("Carrier", "Level"), "default");
  settings.UpdateFile();
  EXPECT_EQ(Read(ProgramFile("Tessaraa.xml")), "(missing)");
  EXPECT_EQ(Read(UserFile("Tessarau.xml")), "(missing)");
}

// --- Layered writes

TEST_F(XmlLayers, WritesKeepOnlyRealOverrides) {
  // A write that equals what the lower layers already give is not stored, and it removes an
  // earlier override at that layer. For example, Level written "mine" at the user layer, then
  // "application", leaves the user layer without Level, because "application" is what the layer
  // below holds.
  const std::string defaultBefore = Read(ProgramFile("Tessarad.xml"));
  const std::string userBefore = Read(UserFile("Tessarau.xml"));
  {
    TSettingsObj settings;
    settings.WriteString("Carrier", "Url", "https://default", ssApplication);  // equals default
    EXPECT_EQ(settings.ReadString("Carrier", "Url"), "https://default");
    settings.WriteString("Carrier", "Level", "mine", ssUser);
    EXPECT_EQ(settings.ReadString("Carrier", "Level"), "mine");
    settings.WriteString("Carrier", "Level", "application", ssUser);  // equals the application
    EXPECT_EQ(settings.ReadString("Carrier", "Level"), "application");
    settings.WriteInteger("Carrier", "Port", 8080, ssApplication);
    settings.WriteBool("Carrier", "Flag", false, ssUser);
    EXPECT_FALSE(settings.ReadBool("Carrier", "Flag", true));
    // Nothing reaches the disk before UpdateFile.
    EXPECT_EQ(Read(UserFile("Tessarau.xml")), userBefore);
    settings.UpdateFile();
  }
  // A storage opened on one file reads that layer alone, without merging, so it shows exactly
  // which overrides were saved.
  TzuvDataStorage app, user;
  app.SetStorageName(ProgramFile("Tessaraa.xml"));
  user.SetStorageName(UserFile("Tessarau.xml"));
  EXPECT_FALSE(app.ValueExists("Carrier", "Url"));
  EXPECT_EQ(app.ReadData("Carrier", "Port"), "8080");
  EXPECT_EQ(app.ReadData("Carrier", "Level"), "application");
  EXPECT_FALSE(user.ValueExists("Carrier", "Level"));
  EXPECT_EQ(user.ReadData("Carrier", "Flag"), "0");
  EXPECT_EQ(Read(ProgramFile("Tessarad.xml")), defaultBefore);

  TSettingsObj settings;
  EXPECT_EQ(settings.ReadInteger("Carrier", "Port"), 8080);
  settings.WriteString("Carrier", "Level", "ignored", ssDefault);  // drops both overrides
  // Writing at the default scope leaves the default file unchanged and drops the overrides above.
  // Port reads "" afterwards because the default never held it.
  settings.WriteString("Carrier", "Port", "1", ssDefault);
  EXPECT_EQ(settings.ReadString("Carrier", "Level"), "default");
  EXPECT_EQ(settings.ReadString("Carrier", "Port"), "");
  settings.UpdateFile();
  EXPECT_EQ(Read(ProgramFile("Tessarad.xml")), defaultBefore);
  // The storage still holds the content it loaded earlier, so it is reloaded before being checked.
  app.Load();
  EXPECT_FALSE(app.ValueExists("Carrier", "Level"));
  EXPECT_FALSE(app.ValueExists("Carrier", "Port"));
}

TEST_F(XmlLayers, ChangesWithoutUpdateFileAreDropped) {
  // Three ways to lose pending writes: SetFileNameBase closes the layers, LoadFile reloads them
  // from disk, and the object is destroyed without UpdateFile. The application file keeps its old
  // bytes through all three.
  const std::string appBefore = Read(ProgramFile("Tessaraa.xml"));
  {
    TSettingsObj settings;
    settings.WriteString("Carrier", "Level", "lost", ssApplication);
    settings.SetFileNameBase("Tessaract.exe");  // closes the layers without writing
    EXPECT_EQ(settings.ReadString("Carrier", "Level"), "application");
    settings.WriteString("Carrier", "Level", "lost too", ssApplication);
    settings.LoadFile();
    EXPECT_EQ(settings.ReadString("Carrier", "Level"), "application");
    settings.WriteString("Carrier", "Level", "lost again", ssApplication);
  }
  EXPECT_EQ(Read(ProgramFile("Tessaraa.xml")), appBefore);
}

TEST_F(XmlLayers, CDataValuesReadBackAfterPlainWrites) {
  // A plain write after a CDATA write replaces the value with plain text. Erasing the user section
  // afterwards removes only the user layer's override, so the application's CDATA value is read
  // again and saved as a CDATA section.
  TSettingsObj settings;
  settings.WriteCDATA("Carrier", "Script", "<b>one</b>", ssApplication);
  EXPECT_EQ(settings.ReadString("Carrier", "Script"), "<b>one</b>");
  settings.WriteString("Carrier", "Script", "two", ssApplication);
  EXPECT_EQ(settings.ReadString("Carrier", "Script"), "two");
  // A write at the user layer leaves the application's CDATA value as it is.
  settings.WriteCDATA("Carrier", "Script", "<i>three</i>", ssApplication);
  settings.WriteString("Carrier", "Script", "user", ssUser);
  settings.EraseSectionByScope("Carrier", ssUser);
  EXPECT_EQ(settings.ReadString("Carrier", "Script"), "<i>three</i>");
  settings.UpdateFile();
  EXPECT_NE(Read(ProgramFile("Tessaraa.xml")).find("<![CDATA[<i>three</i>]]>"),
            std::string::npos);
}

// --- Sections and scopes

TEST_F(XmlLayers, SectionsAndNestedValuesOfAllLayers) {
  // The names of every layer are appended in layer order (default, application, user) with
  // duplicates kept, after the output list is cleared of "stale". With values included, each entry
  // is "name=value". Attributes are not listed.
  TSettingsObj settings;
  Strings names{"stale"};
  settings.ReadSections("Carrier", false, names);
  EXPECT_EQ(names, (Strings{"Url", "Level", "Name", "Bool", "Number", "Level", "Shown", "Shown",
                            "Mine"}));
  settings.ReadSectionsByScope("Carrier", ssUser, true, names);
  EXPECT_EQ(names, (Strings{"Shown=", "Mine=user"}));
  // Without a section, the XML layers raise; INI layers list their section names instead.
  EXPECT_EQ(MessageOf([&] { settings.ReadSections(names); }),
            "Data path location not specified on ReadValueNames");

  // The values list also holds entries from every layer, unmerged: index 5 is the application's
  // Level (after the default's five entries), and index 8 is the user's Mine.
  TzuvValuesList values;
  values.AddValue("stale", "");
  settings.ReadSectionValues("Carrier", values);
  EXPECT_EQ(values.Name(), "Carrier");
  ASSERT_EQ(values.Count(), 9);
  EXPECT_EQ(values.GetValueData("Level"), "default");  // nothing is merged
  EXPECT_EQ(values.GetValueData(5), "application");
  EXPECT_EQ(values.GetValueData(8), "user");

  // Erasing without a scope clears the section from the application and user layers only, so the
  // default's Level still reads.
  settings.EraseSection("Carrier");
  EXPECT_EQ(settings.ReadString("Carrier", "Level"), "default");
  EXPECT_EQ(settings.ReadString("Carrier", "Mine"), "");
}

TEST_F(XmlLayers, ScopeErrors) {
  // The level set leaves out the user layer, so user-scoped calls fail. ssNone and erasing the
  // default raise messages that name the section, item and value involved. Each case is checked
  // both for its text and for its type.
  TSettingsObj settings;
  settings.SetSettingsLevel({ssDefault, ssApplication});
  Strings names;
  struct Case {
    std::string expected;
    std::function<void()> call;
  };
  const std::vector<Case> cases = {
      {"Scope not valid for SettingsLevel in EraseSectionByScope",
       [&] { settings.EraseSectionByScope("Carrier", ssUser); }},
      {"Scope not valid for SettingsLevel in ReadSectionsByScope",
       [&] { settings.ReadSectionsByScope("Carrier", ssUser, false, names); }},
      {"No scope specified in DoEraseSection\r\nSection: Carrier",
       [&] { settings.EraseSectionByScope("Carrier", ssNone); }},
      {"Delete default not allowed in DoEraseSection\r\nSection: Carrier",
       [&] { settings.EraseSectionByScope("Carrier", ssDefault); }},
      {"No scope specified in DoReadSections",
       [&] { settings.ReadSectionsByScope("Carrier", ssNone, false, names); }},
      {"No scope specified in DoWriteString\r\nSection: Carrier\r\nItem: Url\r\nValue: v",
       [&] { settings.WriteString("Carrier", "Url", "v", ssNone); }},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MessageOf(c.call), c.expected);
    EXPECT_THROW(c.call(), ESettingsObj) << c.expected;
  }
  // A failing ReadSectionsByScope still clears the output list, and the object keeps working
  // afterwards.
  names = {"cleared"};
  EXPECT_THROW(settings.ReadSectionsByScope("Carrier", ssUser, false, names), ESettingsObj);
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(settings.ReadString("Carrier", "Level"), "application");  // still usable
}

// --- Fresh and missing files

TEST_F(SettingsTest, FreshLayerFiles) {
  // The first read with all levels creates the missing application and user layers holding only
  // the root element, and RootSection then reports that root. A root set before the first access
  // names the fresh files' root instead. The application file exists right after WriteString,
  // before UpdateFile, so fresh files are made when the layers open. Fresh INI layers are empty
  // files.
  Write(ProgramFile("Tessarad.xml"), "<ZUVSettings><S><k>d</k></S></ZUVSettings>");
  {
    TSettingsObj settings;
    EXPECT_EQ(settings.ReadString("S", "k"), "d");
    EXPECT_EQ(Read(ProgramFile("Tessaraa.xml")), kFreshXml);
    EXPECT_EQ(Read(UserFile("Tessarau.xml")), kFreshXml);
    EXPECT_EQ(settings.RootSection(), "ZUVSettings");
  }
  fs::remove(ProgramFile("Tessaraa.xml"));
  fs::remove(UserFile("Tessarau.xml"));
  {
    TSettingsObj settings;
    settings.SetRootSection("CarrierSettings");
    settings.WriteString("S", "k", "user", ssUser);
    EXPECT_EQ(Read(ProgramFile("Tessaraa.xml")),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<CarrierSettings>\r\n"
              "</CarrierSettings>\r\n");
    settings.UpdateFile();
    TzuvDataStorage user;
    user.SetStorageName(UserFile("Tessarau.xml"));
    EXPECT_EQ(user.ReadData("CarrierSettings/S", "k"), "user");
  }

  Write(ProgramFile("Tessarad.ini"), "[S]\r\nk=d\r\n");
  TSettingsObj settings;
  settings.SetStorageType(stINI);
  EXPECT_EQ(settings.ReadString("S", "k"), "d");
  EXPECT_EQ(Read(ProgramFile("Tessaraa.ini")), "");
  EXPECT_EQ(Read(UserFile("Tessarau.ini")), "");
}

TEST_F(SettingsTest, MissingDefaultLayerRaisesTheStorageError) {
  // A missing default layer makes both reads and writes raise. The next call tries loading again,
  // so once the file appears the read succeeds without a new object.
  TSettingsObj settings;
  const std::string expected = "Storage name invalid (" + ProgramFile("Tessarad.xml") +
                               ").  Cannot load storage data.";
  EXPECT_EQ(MessageOf([&] { settings.ReadString("S", "k"); }), expected);
  EXPECT_THROW(settings.WriteString("S", "k", "v", ssUser), EzuvDataStorageError);
  Write(ProgramFile("Tessarad.xml"), "<ZUVSettings><S><k>now</k></S></ZUVSettings>");
  EXPECT_EQ(settings.ReadString("S", "k"), "now");
}

TEST_F(SettingsTest, IniLayersEndToEnd) {
  // Section and key names of INI layers match without regard to case. ReadSections lists each
  // layer's sections in turn. Writing "d" at the application layer equals the default, so Level
  // disappears from the application file.
  Write(ProgramFile("Tessarad.ini"), "[Quorin]\r\nCallExe=rater.exe\r\nLevel=d\r\n[Extra]\r\nx=1\r\n");
  Write(ProgramFile("Tessaraa.ini"), "[Quorin]\r\nLevel=a\r\n");
  {
    TSettingsObj settings;
    settings.SetStorageType(stINI);
    EXPECT_EQ(settings.ReadString("quorin", "callexe"), "rater.exe");
    EXPECT_EQ(settings.ReadString("Quorin", "Level"), "a");
    Strings names;
    settings.ReadSections(names);
    EXPECT_EQ(names, (Strings{"Quorin", "Extra", "Quorin"}));
    settings.ReadSections("Quorin", true, names);
    EXPECT_EQ(names, (Strings{"CallExe=rater.exe", "Level=d", "Level=a"}));
    settings.WriteString("Quorin", "Level", "d", ssApplication);  // back to the default
    settings.WriteString("Quorin", "User", "me", ssUser);
    settings.UpdateFile();
  }
  EXPECT_EQ(Read(ProgramFile("Tessaraa.ini")).find("Level"), std::string::npos);
  EXPECT_NE(Read(UserFile("Tessarau.ini")).find("User=me"), std::string::npos);
}

// --- Unreadable layers

TEST_F(SettingsTest, UnparseableLayerIsMovedAsideAndReplaced) {
  // The failed read raises, the broken file is renamed with "CannotParse" and a stamp appended,
  // and a fresh file takes its name. The stamp has 17 digits: year 4, then month, day, hour,
  // minute and second with 2 each, then milliseconds with 3.
  Write(ProgramFile("Tessarad.xml"), "<ZUVSettings><S><k>default</k></S></ZUVSettings>");
  const std::string broken = "<ZUVSettings><S><k>app</k></S>";  // never closed
  Write(ProgramFile("Tessaraa.xml"), broken);
  TSettingsObj settings;
  EXPECT_EQ(MessageOf([&] { settings.ReadString("S", "k"); }),
            "The setting file " + ProgramFile("Tessaraa.xml") +
                " was unreadable and had to be replaced with a new file");
  EXPECT_EQ(Read(ProgramFile("Tessaraa.xml")), kFreshXml);
  const Strings aside = FilesStartingWith(program_.Path(), "Tessaraa.xmlCannotParse");
  ASSERT_EQ(aside.size(), 1u);
  const std::string stamp = aside[0].substr(std::string("Tessaraa.xmlCannotParse").size());
  EXPECT_EQ(stamp.size(), 17u);
  EXPECT_EQ(stamp.find_first_not_of("0123456789"), std::string::npos) << stamp;
  EXPECT_EQ(stamp.substr(0, 4), std::to_string(platform::CurrentYear()));
  EXPECT_EQ(Read(program_.Path(aside[0])), broken);

  // With the fresh file in place, the application layer is empty, so the default value shows.
  EXPECT_EQ(settings.ReadString("S", "k"), "default");  // the next read opens normally
}

// A layer whose root declares a namespace with characters that need escaping stays readable
// after it is written, and keeps its settings at the next open.
TEST_F(SettingsTest, LayerWithAnEscapedNamespaceSurvivesItsWrites) {
  // The namespace holds escaped "&", "<" and a tab character reference. Reopening and saving twice
  // more shows that a file written by the settings parses again: no file was moved aside, the
  // earlier keys survive, the second round's value is "1", and the namespace is still escaped.
  Write(ProgramFile("Tessarad.xml"), "<ZUVSettings/>");
  Write(ProgramFile("Tessaraa.xml"),
        "<ZUVSettings xmlns=\"urn:a&amp;b&lt;c&#9;d\"><S><k>kept</k></S></ZUVSettings>");
  {
    TSettingsObj settings;
    settings.WriteString("S", "added", "new", ssApplication);
    settings.UpdateFile();
  }
  for (int round = 0; round < 2; ++round) {
    TSettingsObj settings;
    EXPECT_EQ(settings.ReadString("S", "k"), "kept");
    EXPECT_EQ(settings.ReadString("S", "added"), "new");
    settings.WriteString("S", "round", std::to_string(round), ssApplication);
    settings.UpdateFile();
  }
  EXPECT_TRUE(FilesStartingWith(program_.Path(), "Tessaraa.xmlCannotParse").empty());
  TzuvDataStorage app;
  app.SetStorageName(ProgramFile("Tessaraa.xml"));
  EXPECT_EQ(app.ReadData("S", "round"), "1");
  EXPECT_NE(Read(ProgramFile("Tessaraa.xml")).find("xmlns=\"urn:a&amp;b&lt;c&#9;d\""),
            std::string::npos);
}

TEST_F(SettingsTest, UnparseableLayerThatCannotBeMovedStaysUntouched) {
  // When the broken file cannot be moved aside, reads, writes and UpdateFile all raise
  // ESettingsObj, and the broken file keeps its bytes.
  Write(ProgramFile("Tessarad.xml"), "<ZUVSettings/>");
  const std::string broken = "not xml at all";
  Write(UserFile("Tessarau.xml"), broken);
  // Folders under every name the move could take make it fail: a span of three seconds of
  // names, which the checks below run in. Making them takes a while on a loaded machine: when
  // less than two seconds of the span are left once they are made, a later span is made, one
  // that begins only after as long again as the making took, and the checks wait for it.
  const auto now = [] { return platform::DateTimeToMilliseconds(platform::Now()); };
  // Makes one folder for each millisecond of a three-second window, named as the move would name
  // its target. The part up to the seconds is decoded only on the first pass and at each whole
  // second. For example, a window starting at x.500 decodes at x.500, then again at x+1.000 and
  // x+2.000.
  const auto makeSpan = [&](std::int64_t from) {
    std::string second;  // the name up to the seconds, made once a second
    for (std::int64_t ms = from; ms < from + 3000; ++ms) {
      if (ms % 1000 == 0 || second.empty()) {
        int y, mo, d, h, mi, s, z;
        const platform::DateTime t = platform::MillisecondsToDateTime(ms);
        platform::DecodeDate(t, y, mo, d);
        platform::DecodeTime(t, h, mi, s, z);
        second = UserFile(fmt::format("Tessarau.xmlCannotParse{:04}{:02}{:02}{:02}{:02}{:02}", y, mo,
                                      d, h, mi, s));
      }
      fs::create_directory(second + fmt::format("{:03}", ms % 1000));
    }
  };
  // The first window starts 50 ms in the past so that the present falls inside it. If making it
  // ends more than a second after its start, less than two seconds remain. A new window then
  // starts after twice the time the making took, plus 100 ms, and the loop sleeps until it begins.
  // For example, a making that takes 1200 ms moves the start 2500 ms past its end. A loop that
  // never fits fails after two minutes.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  for (std::int64_t from = now() - 50;;) {
    ASSERT_LT(std::chrono::steady_clock::now(), giveUp) << "no span of names was made in time";
    const std::int64_t started = now();
    makeSpan(from);
    const std::int64_t made = now();
    if (made < from) std::this_thread::sleep_for(std::chrono::milliseconds(from - made));
    if (made <= from + 1000) break;
    from = made + 2 * (made - started) + 100;
  }
  TSettingsObj settings;
  EXPECT_THROW(settings.ReadString("S", "k"), ESettingsObj);
  EXPECT_EQ(Read(UserFile("Tessarau.xml")), broken);
  EXPECT_THROW(settings.WriteString("S", "k", "v", ssUser), ESettingsObj);
  EXPECT_THROW(settings.UpdateFile(), ESettingsObj);
  EXPECT_EQ(Read(UserFile("Tessarau.xml")), broken);
}

// An INI layer that cannot be decoded, and a fresh layer whose name is taken by a folder, raise
// platform::FileError unchanged. In neither case is anything moved aside or replaced.
TEST_F(SettingsTest, OtherLoadFailuresPassUnchanged) {
  Write(ProgramFile("Tessarad.ini"), "[S]\r\nk=d\r\n");
  // Not valid UTF-8 behind a UTF-8 byte-order mark: the INI file cannot be decoded.
  const std::string undecodable = "\xEF\xBB\xBF[S]\r\nk=\xC3\x28\r\n";
  Write(ProgramFile("Tessaraa.ini"), undecodable);
  TSettingsObj settings;
  settings.SetStorageType(stINI);
  EXPECT_THROW(settings.ReadString("S", "k"), platform::FileError);
  EXPECT_EQ(Read(ProgramFile("Tessaraa.ini")), undecodable);
  EXPECT_TRUE(FilesStartingWith(program_.Path(), "Tessaraa.iniCannotParse").empty());

  // A fresh file that cannot be written: its name is taken by a folder.
  fs::remove(ProgramFile("Tessaraa.ini"));
  fs::create_directory(ProgramFile("Tessaraa.ini"));
  EXPECT_THROW(settings.ReadString("S", "k"), platform::FileError);
  EXPECT_TRUE(fs::is_directory(ProgramFile("Tessaraa.ini")));
}

// --- Saves that change nothing, read-only folders

using testsupport::InodeOf;

TEST_F(XmlLayers, SaveThatChangesNoValueWritesNothing) {
  // The inode shows whether a save replaced a file. Writes equal to the stored values leave both
  // files as they were: the same text, an empty value, the same text as CDATA, and a user value
  // equal to the default. One real change replaces only the user file.
  const ino_t app = InodeOf(ProgramFile("Tessaraa.xml"));
  const ino_t user = InodeOf(UserFile("Tessarau.xml"));
  TSettingsObj settings;
  settings.WriteString("Carrier", "Url", "https://default", ssApplication);
  settings.WriteString("Carrier", "Level", "application", ssApplication);
  settings.WriteString("Carrier", "Shown", "", ssUser);
  settings.WriteString("Carrier", "Mine", "user", ssUser);
  settings.WriteCDATA("Carrier", "Mine", "user", ssUser);
  settings.WriteString("Carrier", "Name", "Acme", ssUser);
  settings.UpdateFile();
  EXPECT_EQ(InodeOf(ProgramFile("Tessaraa.xml")), app);
  EXPECT_EQ(InodeOf(UserFile("Tessarau.xml")), user);

  settings.WriteString("Carrier", "Mine", "changed", ssUser);
  settings.UpdateFile();
  EXPECT_EQ(InodeOf(ProgramFile("Tessaraa.xml")), app);
  EXPECT_NE(InodeOf(UserFile("Tessarau.xml")), user);
}

// Every save scrambles an encrypted setting anew: an unchanged secret must neither become an
// override of the default nor replace its own stored form.
TEST_F(SettingsTest, SecretScrambledAnewIsNoChange) {
  // EncryptText gives a different text on each call, so a plain text comparison would count an
  // unchanged secret as a change. The settings treat two scrambled forms of the same text as one
  // value. The override is not created, the stored form is kept as it was, and neither file gets a
  // new inode.
  const std::string shipped = EncryptText("agency secret");
  const std::string mine = EncryptText("my secret");
  Write(ProgramFile("Tessarad.xml"),
        "<ZUVSettings><Carrier><Password>" + XmlText(shipped) + "</Password></Carrier></ZUVSettings>");
  Write(ProgramFile("Tessaraa.xml"), "<ZUVSettings/>");
  Write(UserFile("Tessarau.xml"),
        "<ZUVSettings><Carrier><Password>" + XmlText(mine) + "</Password></Carrier></ZUVSettings>");
  const ino_t app = InodeOf(ProgramFile("Tessaraa.xml"));
  const ino_t user = InodeOf(UserFile("Tessarau.xml"));
  {
    TSettingsObj settings;
    settings.SetSettingsLevel({ssDefault, ssApplication});
    settings.WriteString("Carrier", "Password", EncryptText("agency secret"), ssApplication);
    EXPECT_EQ(settings.ReadString("Carrier", "Password"), shipped);
    settings.UpdateFile();
  }
  {
    TSettingsObj settings;
    settings.WriteString("Carrier", "Password", EncryptText("my secret"), ssUser);
    EXPECT_EQ(settings.ReadString("Carrier", "Password"), mine);
    settings.UpdateFile();
  }
  EXPECT_EQ(InodeOf(ProgramFile("Tessaraa.xml")), app);
  EXPECT_EQ(InodeOf(UserFile("Tessarau.xml")), user);

  // A new secret is a change like any other.
  TSettingsObj settings;
  const std::string fresh = EncryptText("new secret");
  settings.WriteString("Carrier", "Password", fresh, ssUser);
  settings.UpdateFile();
  // The read goes through a new object, so it comes from the saved file, and it is decrypted
  // because the stored form differs from each new scrambling.
  EXPECT_EQ(DecryptText(TSettingsObj().ReadString("Carrier", "Password")), "new secret");
}

// Runs `body` in a child process in which `folder` is mounted read-only, in a mount namespace
// of its own: the tests run as root in CI, where file modes stop no write. The body's text
// comes back; nullopt when this system gives no mount namespace.
std::optional<std::string> InReadOnlyFolder(const std::string& folder,
                                            const std::function<std::string()>& body) {
  // The pipe carries the body's text from the child back to the parent.
  int fds[2];
  if (pipe(fds) != 0) return std::nullopt;
  const uid_t uid = geteuid();
  const gid_t gid = getegid();
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    auto writeFile = [](const std::string& path, const std::string& text) {
      const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
      const bool ok = fd >= 0 && write(fd, text.data(), text.size()) == ssize_t(text.size());
      if (fd >= 0) close(fd);
      return ok;
    };
    bool ready = false;
    // Root only needs a new mount namespace. Any other user first needs a user namespace that maps
    // its own uid and gid. Writing "deny" to setgroups must come before an unprivileged process
    // may write gid_map.
    if (uid == 0) {
      ready = unshare(CLONE_NEWNS) == 0;
    } else {
      ready = unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 &&
              writeFile("/proc/self/setgroups", "deny") &&
              writeFile("/proc/self/uid_map", fmt::format("{} {} 1", uid, uid)) &&
              writeFile("/proc/self/gid_map", fmt::format("{} {} 1", gid, gid));
    }
    // The folder's nosuid, nodev and noexec flags are repeated in the remount, because a remount
    // inside a user namespace may not clear flags the mount already has.
    struct statvfs fsInfo {};
    unsigned long locked = 0;
    if (statvfs(folder.c_str(), &fsInfo) == 0) {
      if (fsInfo.f_flag & ST_NOSUID) locked |= MS_NOSUID;
      if (fsInfo.f_flag & ST_NODEV) locked |= MS_NODEV;
      if (fsInfo.f_flag & ST_NOEXEC) locked |= MS_NOEXEC;
    }
    // Making every mount private keeps the read-only remount from reaching the host. Binding the
    // folder onto itself gives it a mount of its own to remount read-only.
    ready = ready && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
            mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
            mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY | locked,
                  nullptr) == 0;
    // Exit code 3 is reserved for a failed setup, which the parent turns into nullopt. _exit skips
    // the handlers and destructors the child inherited from the test process.
    if (!ready) _exit(3);
    std::string out;
    try {
      out = body();
    } catch (const std::exception& e) {
      out = std::string("unexpected: ") + e.what();
    }
    const bool sent = write(fds[1], out.data(), out.size()) == ssize_t(out.size());
    _exit(sent ? 0 : 4);
  }
  close(fds[1]);
  std::string out;
  char buffer[4096];
  // The parent reads until end of file before waiting, so a child blocked on a full pipe cannot
  // deadlock it. A failed fork also reaches this point, reads nothing and returns nullopt.
  for (ssize_t got; (got = read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, size_t(got));
  close(fds[0]);
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) == 3)
    return std::nullopt;
  return out;
}

// A rater installed in a read-only folder, for a user whose home cannot take the maker's
// folder: the settings read their defaults, a save that changes nothing succeeds, and only a
// save that must write names what it could not make, with the reason.
TEST(SettingsReadOnly, MissingLayersReadAsEmptyAndOnlyANeededWriteFails) {
  // The whole root is read-only in the child, and the data home under it does not exist, so
  // neither the maker's folder nor the application layer can be made. The program path is set
  // before the fork so that the child inherits it.
  TempDir root;
  const std::string rater = root.Path("Rater/");
  root.Write("Rater/Tessarad.xml",
             "<ZUVSettings><Carrier><Url>https://default</Url></Carrier></ZUVSettings>");
  ScopedEnv data("XDG_DATA_HOME", root.Path("home/share").c_str());
  const std::string savedProgram = platform::ProgramPath();
  platform::SetProgramPath(rater + "Tessaract.exe");
  const std::optional<std::string> result = InReadOnlyFolder(root.Path(), [] {
    std::string out;
    TSettingsObj settings;
    // The missing layers read as empty, and building the object did not raise, even though it
    // could not make the maker's folder.
    out += "read: " + settings.ReadString("Carrier", "Url") + "\n";
    settings.WriteString("Carrier", "Url", "https://default", ssApplication);
    settings.WriteString("Carrier", "Url", "https://default", ssUser);
    settings.UpdateFile();
    out += "unchanged save: done\n";
    settings.WriteString("Carrier", "Url", "https://mine", ssUser);
    out += "read back: " + settings.ReadString("Carrier", "Url") + "\n";
    out += "user save: " + MessageOf([&] { settings.UpdateFile(); }) + "\n";
    // The user change is undone so that the last save fails only on the new application value.
    settings.WriteString("Carrier", "Url", "https://default", ssUser);
    settings.WriteString("Carrier", "Port", "8080", ssApplication);
    out += "application save: " + MessageOf([&] { settings.UpdateFile(); }) + "\n";
    return out;
  });
  platform::SetProgramPath(savedProgram);
  if (!result) GTEST_SKIP() << "no mount namespace for a read-only folder here";
  EXPECT_EQ(*result,
            "read: https://default\n"
            "unchanged save: done\n"
            "read back: https://mine\n"
            "user save: Cannot create folder \"" + root.Path("home/share/Harwelt Software/") +
                "\". Read-only file system\n"
            "application save: Cannot create file \"" + rater + "Tessaraa.xml\". Read-only file system\n");
  // Back in the parent, the rater folder holds only the default layer and no home folder exists,
  // so the child created nothing.
  EXPECT_EQ(fs::directory_iterator(rater)->path().filename(), "Tessarad.xml");
  EXPECT_EQ(std::distance(fs::directory_iterator(rater), fs::directory_iterator()), 1);
  EXPECT_FALSE(fs::exists(root.Path("home")));
}

// The same folder writable again: the layer that could not be made is made by the next save.
TEST_F(SettingsTest, UnwrittenLayerIsCreatedOnceItCanBe) {
  Write(ProgramFile("Tessarad.ini"), "[S]\r\nk=d\r\n");
  // XDG_DATA_HOME points at an ordinary file, so the maker's folder lies beneath a file and cannot
  // be made; the system reports that a path part is not a directory. The written value still reads
  // from memory.
  fs::remove_all(UserFolder());
  Write(dataHome_.Path("blocker"), "");
  {
    // The maker's folder is taken by a file: the user layer cannot be made.
    ScopedEnv blocked("XDG_DATA_HOME", dataHome_.Path("blocker").c_str());
    TSettingsObj settings;
    settings.SetStorageType(stINI);
    EXPECT_EQ(settings.ReadString("S", "k"), "d");
    settings.WriteString("S", "k", "u", ssUser);
    EXPECT_EQ(settings.ReadString("S", "k"), "u");
    EXPECT_EQ(MessageOf([&] { settings.UpdateFile(); }),
              "Cannot create folder \"" + settings.LocalDir() + "\". Not a directory");
  }
  // With the real data home restored, a new object makes the folder and the user file on its first
  // save. The INI file ends with a blank line.
  TSettingsObj settings;
  settings.SetStorageType(stINI);
  settings.WriteString("S", "k", "u", ssUser);
  settings.UpdateFile();
  EXPECT_EQ(Read(UserFile("Tessarau.ini")), "[S]\r\nk=u\r\n\r\n");
}

// What a save says: "saved", "failed: " or "failed again: " and the message.
std::string SaveOutcome(TSettingsObj& settings) {
  // Handlers are tried in order, so the repeat kind is tested before the general one.
  try {
    settings.UpdateFile();
  } catch (const ESettingsSaveFailedAgain& e) {
    return std::string("failed again: ") + e.what();
  } catch (const std::exception& e) {
    return std::string("failed: ") + e.what();
  }
  return "saved";
}

// Each save of a run that cannot make the user's folder fails, the same way each time: a save
// that says nothing has written its values. A failure that repeats the last one says so by its
// kind (whoever shows it has shown it). The other layer is still written, the value stays in
// memory, and the folder is made once it can be.
TEST_F(SettingsTest, EverySaveThatCannotWriteFails) {
  // The first failure is a plain one, and each later save that fails the same way raises
  // ESettingsSaveFailedAgain. This holds even after SetSettingsLevel reopens the layers and new
  // values are written.
  Write(ProgramFile("Tessarad.ini"), "[S]\r\nk=d\r\n");
  Write(dataHome_.Path("blocker"), "");
  ScopedEnv blocked("XDG_DATA_HOME", dataHome_.Path("blocker").c_str());
  TSettingsObj settings;
  settings.SetStorageType(stINI);
  settings.WriteString("S", "k", "u1", ssUser);
  const std::string failure = "Cannot create folder \"" + settings.LocalDir() + "\". Not a directory";
  EXPECT_EQ(SaveOutcome(settings), "failed: " + failure);
  // The same change saved again.
  EXPECT_EQ(SaveOutcome(settings), "failed again: " + failure);

  // Closing and opening the layers again (as every save of the carriers' settings does)
  // forgets nothing of it either.
  settings.SetSettingsLevel({ssDefault, ssApplication, ssUser});
  settings.WriteString("S", "k", "u2", ssUser);
  settings.WriteString("S", "a", "app", ssApplication);
  EXPECT_EQ(SaveOutcome(settings), "failed again: " + failure);
  // The user layer's failure does not stop the application layer from being written.
  EXPECT_EQ(Read(ProgramFile("Tessaraa.ini")), "[S]\r\na=app\r\n\r\n");
  EXPECT_EQ(settings.ReadString("S", "k"), "u2");
  EXPECT_EQ(SaveOutcome(settings), "failed again: " + failure);

  fs::remove(dataHome_.Path("blocker"));
  // Once the blocking file is gone, the save makes the folder at that path and writes the value
  // kept in memory.
  EXPECT_EQ(SaveOutcome(settings), "saved");
  EXPECT_EQ(Read(dataHome_.Path("blocker/Harwelt Software/Tessarau.ini")), "[S]\r\nk=u2\r\n\r\n");

  // Once saved, the next failure is a new one.
  fs::remove_all(dataHome_.Path("blocker"));
  // After a successful save, the same failure counts as new again and is reported as a plain
  // failure.
  Write(dataHome_.Path("blocker"), "");
  settings.WriteString("S", "k", "u3", ssUser);
  EXPECT_EQ(SaveOutcome(settings), "failed: " + failure);
}

// A user folder that exists but cannot be written (a read-only mount): the first save of a
// change fails, and so does every later save of the same change, whether the layers stayed
// open or were opened again; the application layer is written all the same.
TEST(SettingsReadOnly, EverySaveIntoAReadOnlyUserFolderFails) {
  TempDir root;
  root.Write("Rater/Tessarad.ini", "[Carrier]\r\nUrl=https://default\r\n");
  root.Write("home/share/Harwelt Software/Tessarau.ini", "[Carrier]\r\nUrl=https://old\r\n");
  ScopedEnv data("XDG_DATA_HOME", root.Path("home/share").c_str());
  const std::string savedProgram = platform::ProgramPath();
  platform::SetProgramPath(root.Path("Rater/Tessaract.exe"));
  const std::string userFile = root.Path("home/share/Harwelt Software/Tessarau.ini");
  const std::optional<std::string> result = InReadOnlyFolder(root.Path("home"), [] {
    std::string out;
    TSettingsObj settings;
    settings.SetStorageType(stINI);
    settings.WriteString("Carrier", "Url", "https://mine", ssUser);
    settings.WriteString("Carrier", "Port", "8080", ssApplication);
    out += "first save: " + SaveOutcome(settings) + "\n";
    out += "second save: " + SaveOutcome(settings) + "\n";
    settings.SetSettingsLevel({ssDefault, ssApplication, ssUser});
    settings.WriteString("Carrier", "Url", "https://mine", ssUser);
    out += "after reopening: " + SaveOutcome(settings) + "\n";
    out += "reads: " + settings.ReadString("Carrier", "Url") + "\n";
    TSettingsObj fromFiles;
    fromFiles.SetStorageType(stINI);
    out += "files: " + fromFiles.ReadString("Carrier", "Url") + "\n";
    return out;
  });
  platform::SetProgramPath(savedProgram);
  if (!result) GTEST_SKIP() << "no mount namespace for a read-only folder here";
  const std::string failure = "Cannot create file \"" + userFile + "\". Read-only file system";
  EXPECT_EQ(*result, "first save: failed: " + failure + "\nsecond save: failed again: " + failure +
                         "\nafter reopening: failed again: " + failure +
                         "\nreads: https://mine\nfiles: https://old\n");
  // The rater folder lies outside the read-only mount, so the application layer was written even
  // though every user save failed.
  EXPECT_EQ(root.Read("Rater/Tessaraa.ini"), "[Carrier]\r\nPort=8080\r\n\r\n");
}

}  // namespace
}  // namespace zuv
