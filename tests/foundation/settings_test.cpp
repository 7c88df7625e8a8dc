#include "foundation/settings.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <functional>
#include <string>
#include <vector>

#include "foundation/data_storage.h"
#include "platform/date_time.h"
#include "platform/paths.h"
#include "support/message_of.h"
#include "support/temp_dir.h"

namespace zuv {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;
using testsupport::ScopedEnv;
using testsupport::TempDir;

constexpr const char* kFreshXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<ZUVSettings>\r\n</ZUVSettings>\r\n";

// The layers live in a temporary program folder (default and application layer) and a
// temporary maker's data folder (user layer). The program is "Tessaract", so the base name
// of the layer files is "Tessara".
class SettingsTest : public ::testing::Test {
 protected:
  SettingsTest() : dataEnv_("XDG_DATA_HOME", dataHome_.Path().c_str()) {
    savedProgram_ = platform::ProgramPath();
    platform::SetProgramPath(program_.Path("Tessaract.exe"));
  }
  ~SettingsTest() override { platform::SetProgramPath(savedProgram_); }

  std::string UserFolder() const { return dataHome_.Path("Harwelt Software/"); }
  std::string ProgramFile(const std::string& name) const { return program_.Path(name); }
  std::string UserFile(const std::string& name) const { return UserFolder() + name; }
  static std::string Read(const std::string& path) {
    if (!fs::exists(path)) return "(missing)";
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static void Write(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // Names of the files in a folder that begin with prefix.
  static Strings FilesStartingWith(const std::string& folder, const std::string& prefix) {
    Strings names;
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind(prefix, 0) == 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir program_;
  TempDir dataHome_;
  ScopedEnv dataEnv_;
  std::string savedProgram_;
};

// --- Construction and names

TEST_F(SettingsTest, CreateTouchesNoFile) {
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
  EXPECT_EQ(settings.LayerFileName(ssUser), UserFile("Integrau.xml"));
}

// --- Layered reads

class XmlLayers : public SettingsTest {
 protected:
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
  EXPECT_FALSE(settings.ReadBool("Carrier", "Bool", true));
  EXPECT_EQ(settings.ReadInteger("Carrier", "Timeout"), 30);
  EXPECT_EQ(settings.ReadInteger("Carrier", "Number"), 0);
  EXPECT_EQ(settings.ReadInteger("Carrier", "Number", 5), 5);
  EXPECT_EQ(settings.ReadInteger("Carrier", "Missing", 5), 5);
  EXPECT_EQ(settings.ReadInteger("Carrier", "Timeout", 5), 30);

  EXPECT_EQ(MessageOf([&] { settings.ReadString("", "Url"); }),
            "Data path location not specified on ReadData");
  EXPECT_THROW(settings.ReadString("Carrier", ""), EzuvDataStorageError);
}

TEST_F(XmlLayers, DefaultOnlyLevelNeverCreatesOtherFiles) {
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
  settings.WriteString("Carrier", "Port", "1", ssDefault);
  EXPECT_EQ(settings.ReadString("Carrier", "Level"), "default");
  EXPECT_EQ(settings.ReadString("Carrier", "Port"), "");
  settings.UpdateFile();
  EXPECT_EQ(Read(ProgramFile("Tessarad.xml")), defaultBefore);
  app.Load();
  EXPECT_FALSE(app.ValueExists("Carrier", "Level"));
  EXPECT_FALSE(app.ValueExists("Carrier", "Port"));
}

TEST_F(XmlLayers, ChangesWithoutUpdateFileAreDropped) {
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
  TSettingsObj settings;
  Strings names{"stale"};
  settings.ReadSections("Carrier", false, names);
  EXPECT_EQ(names, (Strings{"Url", "Level", "Name", "Bool", "Number", "Level", "Shown", "Shown",
                            "Mine"}));
  settings.ReadSectionsByScope("Carrier", ssUser, true, names);
  EXPECT_EQ(names, (Strings{"Shown=", "Mine=user"}));
  EXPECT_EQ(MessageOf([&] { settings.ReadSections(names); }),
            "Data path location not specified on ReadValueNames");

  TzuvValuesList values;
  values.AddValue("stale", "");
  settings.ReadSectionValues("Carrier", values);
  EXPECT_EQ(values.Name(), "Carrier");
  ASSERT_EQ(values.Count(), 9);
  EXPECT_EQ(values.GetValueData("Level"), "default");  // nothing is merged
  EXPECT_EQ(values.GetValueData(5), "application");
  EXPECT_EQ(values.GetValueData(8), "user");

  settings.EraseSection("Carrier");
  EXPECT_EQ(settings.ReadString("Carrier", "Level"), "default");
  EXPECT_EQ(settings.ReadString("Carrier", "Mine"), "");
}

TEST_F(XmlLayers, ScopeErrors) {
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
  names = {"cleared"};
  EXPECT_THROW(settings.ReadSectionsByScope("Carrier", ssUser, false, names), ESettingsObj);
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(settings.ReadString("Carrier", "Level"), "application");  // still usable
}

// --- Fresh and missing files

TEST_F(SettingsTest, FreshLayerFiles) {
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
  TSettingsObj settings;
  const std::string expected = "Storage name invalid (" + ProgramFile("Tessarad.xml") +
                               ").  Cannot load storage data.";
  EXPECT_EQ(MessageOf([&] { settings.ReadString("S", "k"); }), expected);
  EXPECT_THROW(settings.WriteString("S", "k", "v", ssUser), EzuvDataStorageError);
  Write(ProgramFile("Tessarad.xml"), "<ZUVSettings><S><k>now</k></S></ZUVSettings>");
  EXPECT_EQ(settings.ReadString("S", "k"), "now");
}

TEST_F(SettingsTest, IniLayersEndToEnd) {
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

  EXPECT_EQ(settings.ReadString("S", "k"), "default");  // the next read opens normally
}

// A layer whose root declares a namespace with characters that need escaping stays readable
// after it is written, and keeps its settings at the next open.
TEST_F(SettingsTest, LayerWithAnEscapedNamespaceSurvivesItsWrites) {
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
  Write(ProgramFile("Tessarad.xml"), "<ZUVSettings/>");
  const std::string broken = "not xml at all";
  Write(UserFile("Tessarau.xml"), broken);
  // Folders under every name the move could take in the next seconds make the move fail.
  const std::int64_t start = platform::DateTimeToMilliseconds(platform::Now()) - 50;
  for (std::int64_t ms = start; ms < start + 4000; ++ms) {
    const platform::DateTime t = platform::MillisecondsToDateTime(ms);
    int y, mo, d, h, mi, s, z;
    platform::DecodeDate(t, y, mo, d);
    platform::DecodeTime(t, h, mi, s, z);
    fs::create_directory(UserFile(fmt::format("Tessarau.xmlCannotParse{:04}{:02}{:02}{:02}{:02}"
                                              "{:02}{:03}",
                                              y, mo, d, h, mi, s, z)));
  }
  TSettingsObj settings;
  EXPECT_THROW(settings.ReadString("S", "k"), ESettingsObj);
  EXPECT_EQ(Read(UserFile("Tessarau.xml")), broken);
  EXPECT_THROW(settings.WriteString("S", "k", "v", ssUser), ESettingsObj);
  EXPECT_THROW(settings.UpdateFile(), ESettingsObj);
  EXPECT_EQ(Read(UserFile("Tessarau.xml")), broken);
}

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

}  // namespace
}  // namespace zuv
