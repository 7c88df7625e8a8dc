// The shipped Data folder against the program's contract: the instruction file answers every
// operation the program runs, the settings describe every setting with a layer, GLOBALS keeps
// the values the window stores at the end of a run, and the integration mode finds its
// settings and definitions.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "foundation/settings.h"
#include "sample_xml.h"
#include "support/rater_folder.h"
#include "support/script_engine.h"
#include "support/temp_dir.h"
#include "upvex/activity_report.h"
#include "upvex/integration_definitions.h"

namespace e2e {
namespace {

// Each test gets a copy of the shipped rater folder and a scratch home, with XDG_DATA_HOME at its
// share folder; home_ is declared before xdg_, so its path exists when xdg_ is built.
class ShippedData : public ::testing::Test {
 protected:
  ShippedData() : xdg_("XDG_DATA_HOME", (home_.Path() + "share").c_str()) {}

  // The settings elements of the default layer below a path ("Carriers/SAMPLE").
  std::vector<xmlNode*> SettingsOf(const std::string& path) {
    // Data/Upvexd.xml is parsed on the first call and kept in defaults_ for the rest of the test.
    if (!defaults_) defaults_ = sample::ParseXml(rater_.Read("Data/Upvexd.xml"));
    std::vector<xmlNode*> settings;
    // A missing section fails the check but still returns an empty list, so the callers' loops
    // simply run zero times.
    xmlNode* section = sample::Find(xmlDocGetRootElement(defaults_.get()), path);
    EXPECT_NE(section, nullptr) << path;
    // Only element children count, so text and comments between settings are skipped.
    for (xmlNode* n = section ? section->children : nullptr; n; n = n->next)
      if (n->type == XML_ELEMENT_NODE) settings.push_back(n);
    return settings;
  }

  testsupport::TempDir home_;
  testsupport::ScopedEnv xdg_;
  RaterFolder rater_;
  sample::XmlDoc defaults_;
};

TEST_F(ShippedData, TheInstructionFileAnswersEveryOperationOfTheProgram) {
  ShippedScriptEngine engine(rater_);  // runs the start-up module the file names
  // APPVAR_RunPath is set by the start-up module and must name a path that exists in the file.
  const std::string runPath = engine.Var("APPVAR_RunPath");
  EXPECT_EQ(engine.Resolve("[ScriptPathExists(\"" + runPath + "\")]"), "1") << runPath;
  for (const char* operation : {"APPVAR_UpvexLoadSettings", "APPVAR_UpvexSaveSettingsVARS", "APPVAR_UpvexConnect",
                                "APPVAR_UpvexSaveSettings", "APPVAR_UpvexLoadDefaults", "APPVAR_StartIntegration"})
    EXPECT_EQ(engine.Resolve(std::string("[ScriptPathExists(\"Operations/") + operation + "\")]"), "1") << operation;
  for (const char* carrier : {"SAMPLE", "FLKSERVICES"})
    EXPECT_EQ(engine.Resolve(std::string("[ScriptPathExists(\"Carriers/") + carrier + "/Connect\")]"), "1");
  EXPECT_EQ(engine.Var("APPVAR_DefaultCarrierID"), "SAMPLE");
  // The processing instruction is matched as exact text: it has the processor run Startup first
  // and take its base path from APPVAR_RunPath.
  EXPECT_NE(rater_.Read("Data/Upvex.xml").find("<?InstructionProcessor Init=\"True\" InitPath=\"Startup\" "
                                              "BaseRunPathVar=\"APPVAR_RunPath\"?>"),
            std::string::npos);
}

TEST_F(ShippedData, EverySettingNamesItsLayerAndTheSampleShowsEveryKindOfRow) {
  std::set<std::string> optionWords;
  // Every setting in these four sections must have SCOPE set to DEF, APP or USR.
  for (const char* section : {"System/GLOBALS", "System/INTEGRATION", "Carriers/SAMPLE", "Carriers/FLKSERVICES"}) {
    for (xmlNode* setting : SettingsOf(section)) {
      const std::string scope = sample::Attribute(setting, "SCOPE");
      EXPECT_TRUE(scope == "DEF" || scope == "APP" || scope == "USR")
          << section << "/" << reinterpret_cast<const char*>(setting->name) << ": " << scope;
      // Option words are collected only from the sample carrier, whose settings must use every
      // listed word between them.
      if (std::string(section) != "Carriers/SAMPLE") continue;
      const std::string options = sample::Attribute(setting, "OPTIONS");
      // Plain substring search, so a word counts wherever it appears in OPTIONS.
      for (const char* word : {"HIDDEN", "READONLY", "ENCRYPTED", "DIVIDER", "RESOLVE", "CAPTION="})
        if (options.find(word) != std::string::npos) optionWords.insert(word);
    }
  }
  EXPECT_EQ(optionWords, (std::set<std::string>{"HIDDEN", "READONLY", "ENCRYPTED", "DIVIDER", "RESOLVE", "CAPTION="}));
}

TEST_F(ShippedData, NoCaptionHoldsAnEqualsSign) {
  // The settings grid shows a row as caption=value: a caption with "=" would split it.
  for (const char* section : {"System/GLOBALS", "System/INTEGRATION", "Carriers/SAMPLE", "Carriers/FLKSERVICES"}) {
    for (xmlNode* setting : SettingsOf(section)) {
      const std::string options = sample::Attribute(setting, "OPTIONS");
      const std::size_t caption = options.find("CAPTION=");
      if (caption == std::string::npos) continue;
      // The caption runs from after "CAPTION=" (8 characters) to the next ';', or to the end when
      // there is none. For "HIDDEN;CAPTION=Port;X" the length is computed as 4, giving "Port".
      const std::string text = options.substr(caption + 8, options.find(';', caption) - caption - 8);
      EXPECT_EQ(text.find('='), std::string::npos) << section << ": " << text;
    }
  }
}

TEST_F(ShippedData, GlobalsKeepWhatTheWindowStoresAtTheEndOfARun) {
  std::set<std::string> names;
  // A setting's name is the name of its element.
  for (xmlNode* setting : SettingsOf("System/GLOBALS")) names.insert(reinterpret_cast<const char*>(setting->name));
  for (const char* kept : {"APPVAR_LastCarrierID", "APPVAR_GlobalWindowHeight", "APPVAR_GlobalWindowLeft",
                           "APPVAR_GlobalWindowWidth", "APPVAR_GlobalWindowTop"})
    EXPECT_EQ(names.count(kept), 1u) << kept;
}

TEST_F(ShippedData, TheCarrierListShowsTheSampleAndHidesTheInternalRoundTrip) {
  ShippedScriptEngine engine(rater_);
  // The description is upper-cased before the search, so only an upper-case token can match.
  const std::string token = engine.Var("APPVAR_Hide_Token");
  for (xmlNode* carrier : SettingsOf("Carriers")) {
    std::string description = sample::Attribute(carrier, "Description");
    ASSERT_FALSE(description.empty());
    for (char& c : description) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The token must appear in the description of FLKSERVICES and in no other carrier's.
    EXPECT_EQ(description.find(token) != std::string::npos,
              std::string(reinterpret_cast<const char*>(carrier->name)) == "FLKSERVICES")
        << description;
  }
}

TEST_F(ShippedData, TheIntegrationModeFindsItsSettingsAndTheDemoVendor) {
  zuv::TSettingsObj settings;
  settings.SetStorageType(zuv::stXML);
  // The integration mode's settings use the base name Data/Quorin, not Data/Upvex.
  settings.SetFileNameBase(rater_.Path() + "Data/Quorin");
  const zuv::TActivityService activity = zuv::ReadActivityService(settings);
  EXPECT_EQ(activity.address, "http://127.0.0.1:18471/webapps/ferrolink/svc/logger/log.aspx");
  // Only the length of the activity password is checked: 6 characters.
  EXPECT_EQ(activity.password.size(), 6u);
  EXPECT_EQ(settings.ReadString("Quorin", "CallExe"), "StandInRater");

  // The definitions are read from the Data folder; both vendors must be present, in use and
  // two-way.
  zuv::TIntegrations integrations(rater_.Path() + "Data/");
  for (const char* vendor : {"SAMPLEAMS", "APPLIED"}) {
    const zuv::TIntegrationItem* item = integrations.GetItemByName(vendor);
    ASSERT_NE(item, nullptr) << vendor;
    EXPECT_TRUE(item->InUse) << vendor;
    EXPECT_TRUE(item->TwoWay) << vendor;
  }
}

}  // namespace
}  // namespace e2e
