/*
 * Exercises the carrier-settings helpers: building section paths, reading the carrier list across
 * layers, loading each carrier's settings with their scopes and options, publishing them as run
 * variables, and writing them back. The fixture writes a default and an application layer into one
 * temporary folder. It points XDG_DATA_HOME at a second folder, which receives the user layer, and
 * sets the parser variable `Base`. `Load` configures the shared `settings_` object before each
 * read, so tests can narrow the layers it sees. `ReadSettingNames` collects the names first, and
 * `AppendSettings` then builds one item per name, in that order, against the same engine.
 */
#include "upvex/gui/carrier_settings.h"

#include <gtest/gtest.h>

#include <exception>
#include <string>

#include "engine/engine.h"
#include "engine/parser.h"
#include "foundation/scrambler.h"
#include "foundation/settings.h"
#include "platform/paths.h"
#include "platform/secret_mask.h"
#include "support/temp_dir.h"
#include "upvex_fixture.h"

namespace zuv {
namespace {

using testsupport::ScopedEnv;
using testsupport::TempDir;
using upvextest::XmlEscaped;

// Carrier settings of two layers in a temporary folder ("Carrierd.xml", "Carriera.xml"); the
// user layer goes to a temporary maker's data folder.
constexpr const char* kDefaults = R"(<?xml version="1.0" encoding="UTF-8"?>
<ZUVSettings>
  <Carriers>
    <ACME Description="Acme Mutual">
      <Divider1 SCOPE="DEF" OPTIONS="DIVIDER">Agency</Divider1>
      <AgencyCode SCOPE="DEF" OPTIONS="ReadOnly;Caption=Agency Code">A-17</AgencyCode>
      <UserName SCOPE="USR" OPTIONS="">jdoe</UserName>
      <Secret SCOPE="USR" OPTIONS="ENCRYPTED;Caption=Password">%SECRET%</Secret>
      <Quoted SCOPE="APP" OPTIONS="MARKUP">"&lt;a href=&quot;x&quot;&gt;"</Quoted>
      <Computed SCOPE="DEF" OPTIONS="RESOLVE">[SetVar("Touched","yes")]{Base}/upload</Computed>
      <Hidden SCOPE="DEF" OPTIONS="Unhidden">kept</Hidden>
      <NotASetting SCOPE="ALL">x</NotASetting>
      <NoScope>y</NoScope>
    </ACME>
    <zeta Description="Zeta Insurance"/>
    <NoDescription/>
  </Carriers>
</ZUVSettings>
)";

constexpr const char* kApplication = R"(<?xml version="1.0" encoding="UTF-8"?>
<ZUVSettings>
  <Carriers>
    <Beta><Description>Beta Casualty</Description></Beta>
    <acme/>
    <ACME>
      <AppOnly><SCOPE>APP</SCOPE><OPTIONS>caption=Only Here</OPTIONS></AppOnly>
    </ACME>
  </Carriers>
</ZUVSettings>
)";

class CarrierSettingsTest : public ::testing::Test {
 protected:
  CarrierSettingsTest() {
    std::string defaults = kDefaults;
    // The placeholder is eight characters long, so `replace` swaps exactly it for the scrambled
    // password. The result is XML-escaped because it goes into element text. The plain text holds
    // parentheses and a quote, so the tests show that decryption and publishing keep such
    // characters.
    defaults.replace(defaults.find("%SECRET%"), 8, XmlEscaped(EncryptText("p(w)\"d")));
    dir_.Write("Carrierd.xml", defaults);
    dir_.Write("Carriera.xml", kApplication);
    engine_.Parser().SetVariable("Base", "https://example.test");
  }

  // The settings object derives each layer's file from this base. The shipped default and
  // application files sit in `dir_` beside it.
  std::string Base() const { return dir_.Path("Carriers"); }

  // The base and level are set on every call because `settings_` is shared and a test may narrow
  // the level. The default enables all three layers.
  TSettingsList Load(std::string_view carrier, TeSettingScopes level = {ssDefault, ssApplication, ssUser}) {
    settings_.SetFileNameBase(Base());
    settings_.SetSettingsLevel(level);
    const std::string section = CarrierSection("Carriers/%s", carrier);
    TSettingsList list;
    AppendSettings(settings_, engine_, section, ReadSettingNames(settings_, section), list);
    return list;
  }

  // Linear search by exact name, returning null when the name is absent. Callers that dereference
  // the result rely on the name being present.
  static TUploadSetting* Find(const TSettingsList& list, std::string_view name) {
    for (const auto& item : list)
      if (item->Name() == name) return item.get();
    return nullptr;
  }

  std::string Var(std::string_view name) { return engine_.Parser().GetVariable(name); }

  TempDir dir_;
  TempDir home_;
  // Built after `home_` because members are initialised in declaration order, so the user layer
  // lands in `home_`.
  ScopedEnv xdg_{"XDG_DATA_HOME", home_.Path().c_str()};
  TSettingsObj settings_;
  Tzuv_cpI engine_;
};

// One `%s` is replaced by the carrier, a pattern without `%s` is returned unchanged, `%%` becomes
// `%`, and a second `%s` throws `ConvertError`. `CarrierListPath` keeps what precedes the `%s`
// segment: "a/b/%s/c" gives "a/b", and "%s" gives "".
TEST(CarrierSectionTest, FormatsAndListPaths) {
  EXPECT_EQ(CarrierSection("Carriers/%s", "ACME"), "Carriers/ACME");
  EXPECT_EQ(CarrierSection("Carriers", "ACME"), "Carriers");
  EXPECT_EQ(CarrierSection("A/%s/Settings", "X"), "A/X/Settings");
  EXPECT_EQ(CarrierSection("100%%/%s", "X"), "100%/X");
  EXPECT_THROW(CarrierSection("%s/%s", "X"), platform::ConvertError);

  EXPECT_EQ(CarrierListPath("a/%s"), "a");
  EXPECT_EQ(CarrierListPath("a/b/%s/c"), "a/b");
  EXPECT_EQ(CarrierListPath("Carriers"), "Carriers");
  EXPECT_EQ(CarrierListPath("%s"), "");
}

// `NoDescription` has no description and is left out. Beta's description comes from a child
// element in the application layer. That leaves three carriers, sorted by id.
TEST_F(CarrierSettingsTest, CarrierListIsSortedWithoutDuplicatesAndNeedsADescription) {
  const TCarrierList carriers = ReadCarrierList(settings_, Base(), "Carriers/%s", "Description");
  ASSERT_EQ(carriers.size(), 3u);
  EXPECT_EQ(carriers[0].id, "ACME");  // the application layer's "acme" is the same carrier
  EXPECT_EQ(carriers[0].description, "Acme Mutual");
  EXPECT_EQ(carriers[1].id, "Beta");
  EXPECT_EQ(carriers[1].description, "Beta Casualty");
  EXPECT_EQ(carriers[2].id, "zeta");
}

// `NotASetting` has the unknown scope ALL and `NoScope` has no SCOPE, so neither yields an item.
TEST_F(CarrierSettingsTest, LoadsSettingsWithOptionsCaptionsAndLayeredValues) {
  const TSettingsList list = Load("ACME");
  std::vector<std::string> names;
  for (const auto& item : list) names.push_back(item->Name());
  // Default-layer names in file order, then the application layer's new ones; names
  // without a known scope are no settings.
  EXPECT_EQ(names, (std::vector<std::string>{"Divider1", "AgencyCode", "UserName", "Secret",
                                             "Quoted", "Computed", "Hidden", "AppOnly"}));

  const TUploadSetting* code = Find(list, "AgencyCode");
  EXPECT_EQ(code->Caption(), "Agency Code");
  EXPECT_EQ(code->Value(), "A-17");
  EXPECT_EQ(code->Scope(), ssDefault);
  // The option word matches without regard to case: "ReadOnly" in the file sets `soReadOnly`.
  EXPECT_TRUE(code->Has(soReadOnly));

  EXPECT_TRUE(Find(list, "Divider1")->Has(soDivider));
  // `DIVIDER` implies read-only as well.
  EXPECT_TRUE(Find(list, "Divider1")->Has(soReadOnly));
  EXPECT_TRUE(Find(list, "Hidden")->Has(soHidden));
  // Without a `Caption=` option, the caption falls back to the setting's name.
  EXPECT_EQ(Find(list, "UserName")->Caption(), "UserName");
  EXPECT_EQ(Find(list, "UserName")->Scope(), ssUser);

  const TUploadSetting* secret = Find(list, "Secret");
  EXPECT_EQ(secret->Value(), "p(w)\"d");  // decrypted
  EXPECT_EQ(secret->Caption(), "Password");
  // `ENCRYPTED` also sets `soMarkup`.
  EXPECT_TRUE(secret->Has(soMarkup));

  // `RESOLVE` runs the value through the engine. The bracketed script runs and leaves its variable
  // behind, and `{Base}` is expanded.
  EXPECT_EQ(Find(list, "Computed")->Value(), "https://example.test/upload");
  EXPECT_EQ(Var("Touched"), "yes");
  // Only the default layer reads SCOPE and OPTIONS from attributes; in the other layers
  // they are child elements, whose text is then part of the element's text.
  EXPECT_EQ(Find(list, "AppOnly")->Scope(), ssApplication);
  // The option key is matched in lower case too: "caption=" from the application layer's child
  // element.
  EXPECT_EQ(Find(list, "AppOnly")->Caption(), "Only Here");

  // Every setting is published as a run variable of its name.
  EXPECT_EQ(Var("AgencyCode"), "A-17");
  EXPECT_EQ(Var("Secret"), "p(w)\"d");
  EXPECT_EQ(Var("Quoted"), "<a href=\"x\">");  // markup: the outer quotes go
  // The item keeps the outer quotes; only the published variable drops them.
  EXPECT_EQ(Find(list, "Quoted")->Value(), "\"<a href=\"x\">\"");
  // A name that yielded no setting is never published.
  EXPECT_EQ(Var("NotASetting"), "");
}

// With only the default level enabled, the application layer's `AppOnly` is never read, which
// leaves 7 of the 8 names.
TEST_F(CarrierSettingsTest, DefaultsOnlyLeaveOutApplicationNames) {
  const TSettingsList list = Load("ACME", {ssDefault});
  EXPECT_EQ(Find(list, "AppOnly"), nullptr);
  EXPECT_EQ(list.size(), 7u);
}

// `PublishSetting` stores the value as it is, with no resolve. So "[Abort(...)]" is not run,
// "{Base}" is not expanded, and unbalanced brackets and quotes pass through.
TEST_F(CarrierSettingsTest, ValuesWithBracketsAndQuotesArePublishedUnchangedAndNeverRun) {
  TUploadSetting plain;
  plain.SetName("Note");
  for (const char* value : {"Smith (Agency", "a)b", "[Abort(\"x\")]", "{Base}", "\"q\""}) {
    plain.SetValue(value);
    PublishSetting(engine_, plain);
    EXPECT_EQ(Var("Note"), value);
  }
}

// A password typed into the grid is a secret of the process as soon as it is published, before
// any save scrambles it; a plain setting is not.
TEST_F(CarrierSettingsTest, AnEncryptedSettingIsASecretOnceItIsPublished) {
  // The secret list is process-wide, so it is cleared before and after the test to keep other
  // tests' secrets out.
  platform::ForgetSecrets();
  TUploadSetting typed;
  typed.SetName("Secret");
  typed.SetOptions({soEncrypted, soMarkup});
  typed.SetValue("typed pass 9");
  TUploadSetting plain;
  plain.SetName("UserName");
  plain.SetValue("plain name 7");
  PublishSetting(engine_, typed);
  PublishSetting(engine_, plain);
  // The twelve-character password is masked as eight stars, and the plain setting stays visible.
  EXPECT_EQ(platform::MaskSecrets("typed pass 9 / plain name 7"), "******** / plain name 7");
  platform::ForgetSecrets();
}

// Each setting is written to the layer of its own scope: `UserName` to the user file, `Quoted`
// (APP) to the application file, and `Secret` scrambled. The in-memory item still holds the plain
// text afterwards.
TEST_F(CarrierSettingsTest, SaveWritesEachScopeEncryptsAndKeepsThePlainValue) {
  TSettingsList list = Load("ACME");
  Find(list, "UserName")->SetValue("asmith");
  Find(list, "Secret")->SetValue("new secret");
  Find(list, "Quoted")->SetValue("changed (app");
  // The empty last argument makes the save take each item's own value, in contrast with "vars" in
  // the next test.
  WriteSettingsList(settings_, engine_, Base(), "Carriers/%s", "ACME", list, "");

  EXPECT_EQ(Find(list, "Secret")->Value(), "new secret");
  TSettingsObj reread;
  reread.SetFileNameBase(Base());
  EXPECT_EQ(reread.ReadString("Carriers/ACME", "UserName"), "asmith");
  EXPECT_EQ(DecryptText(reread.ReadString("Carriers/ACME", "Secret")), "new secret");
  EXPECT_EQ(reread.ReadString("Carriers/ACME", "Quoted"), "changed (app");
  // The application-layer value is written as CDATA, so the parenthesis and text are stored
  // without escaping.
  EXPECT_NE(dir_.Read("Carriera.xml").find("<![CDATA[changed (app]]>"), std::string::npos);
  // Unchanged values stay where they were: nothing is copied up into a higher layer.
  EXPECT_EQ(home_.Read("Harwelt Software/Carrieru.xml").find("AgencyCode"), std::string::npos);
  EXPECT_NE(home_.Read("Harwelt Software/Carrieru.xml").find("asmith"), std::string::npos);
  // Saving also republishes the saved values as run variables.
  EXPECT_EQ(Var("UserName"), "asmith");
}

TEST_F(CarrierSettingsTest, SaveFromVariablesTakesTheRunVariables) {
  TSettingsList list = Load("ACME");
  engine_.Parser().SetVariable("UserName", "from script");
  // With "vars", each item's value is first replaced by the run variable of its name, then
  // written.
  WriteSettingsList(settings_, engine_, Base(), "Carriers/%s", "ACME", list, "vars");
  EXPECT_EQ(Find(list, "UserName")->Value(), "from script");
  TSettingsObj reread;
  reread.SetFileNameBase(Base());
  EXPECT_EQ(reread.ReadString("Carriers/ACME", "UserName"), "from script");
  // A markup value is stored with the quotes it was loaded with only when the variable
  // holds them; here the variable holds the value without them.
  EXPECT_EQ(reread.ReadString("Carriers/ACME", "Quoted"), "<a href=\"x\">");
}

// Resolving `B` throws because the routine is unknown. `A`, already appended, stays in the list,
// and `C` is never reached.
TEST_F(CarrierSettingsTest, AFailingResolveStopsTheLoadAndKeepsTheItemsBefore) {
  dir_.Write("Carrierd.xml",
             "<ZUVSettings><Carriers><X>"
             "<A SCOPE=\"DEF\">1</A><B SCOPE=\"DEF\" OPTIONS=\"RESOLVE\">[NoSuchRoutine()]</B>"
             "<C SCOPE=\"DEF\">3</C></X></Carriers></ZUVSettings>");
  settings_.SetFileNameBase(Base());
  const std::string section = CarrierSection("Carriers/%s", "X");
  TSettingsList list;
  EXPECT_THROW(AppendSettings(settings_, engine_, section, ReadSettingNames(settings_, section), list),
               std::exception);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]->Name(), "A");
}

}  // namespace
}  // namespace zuv
