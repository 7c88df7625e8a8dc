/*
 * Checks TUploadSetting's fallback from caption to name, and the text parsers that turn a
 * setting's words into a scope, an option set and a caption.
 */
#include "upvex/upload_setting.h"

#include <gtest/gtest.h>

namespace zuv {
namespace {

TEST(UploadSettingTest, CaptionFallsBackToTheName) {
  TUploadSetting setting;
  setting.SetName("AgencyCode");
  EXPECT_EQ(setting.Caption(), "AgencyCode");
  setting.SetCaption("Agency Code");
  EXPECT_EQ(setting.Caption(), "Agency Code");
}

TEST(UploadSettingTest, OptionsAreOneBytePerOrdinal) {
  const TeSettingOptions options{soReadOnly, soDivider};
  // Each option takes the bit of its ordinal: soReadOnly is bit 0 and soDivider bit 5, giving
  // 0b100001, which is 33.
  EXPECT_EQ(options.Bits(), 0b100001);
  EXPECT_TRUE(options.Contains(soDivider));
  EXPECT_FALSE(options.Contains(soHidden));
}

// Only the three-letter words match, in any case; an empty word, a longer word or a leading space
// gives ssNone.
TEST(UploadSettingTest, ScopeWords) {
  EXPECT_EQ(SettingScopeFromText("DEF"), ssDefault);
  EXPECT_EQ(SettingScopeFromText("app"), ssApplication);
  EXPECT_EQ(SettingScopeFromText("Usr"), ssUser);
  for (const char* other : {"", "USER", " DEF", "APPL"})
    EXPECT_EQ(SettingScopeFromText(other), ssNone) << other;
}

TEST(UploadSettingTest, OptionWordsAreFoundAnywhereInAnyCase) {
  struct Case {
    const char* text;
    TeSettingOptions expected;
  };
  // Words are found as substrings, so "Unhidden" yields soHidden; "ENCRYPTED" also brings
  // soMarkup, and "Divider" also brings soReadOnly.
  const Case cases[] = {
      {"", {}},
      {"ReadOnly;Caption=Agency Code", {soReadOnly}},
      {"Unhidden", {soHidden}},
      {"markup", {soMarkup}},
      {"ENCRYPTED", {soMarkup, soEncrypted}},
      {"resolve,hidden", {soHidden, soResolve}},
      {"Divider", {soReadOnly, soDivider}},
      {"READONLYHIDDENMARKUPENCRYPTEDRESOLVEDIVIDER",
       {soReadOnly, soHidden, soMarkup, soEncrypted, soResolve, soDivider}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SettingOptionsFromText(c.text).Bits(), c.expected.Bits()) << c.text;
}

// The value starts after "Caption=" in any case and ends at the next semicolon or at the end; the
// non-ASCII bytes come back unchanged.
TEST(UploadSettingTest, CaptionRunsToTheNextSemicolonAndKeepsItsCase) {
  EXPECT_EQ(SettingCaptionFromText("ReadOnly;Caption=Agency Code"), "Agency Code");
  EXPECT_EQ(SettingCaptionFromText("caption=First Name;HIDDEN"), "First Name");
  EXPECT_EQ(SettingCaptionFromText("HIDDEN;CAPTION="), "");
  EXPECT_EQ(SettingCaptionFromText("HIDDEN"), "");
  EXPECT_EQ(SettingCaptionFromText("CAPTION=Straße (ü);x"), "Straße (ü)");
}

}  // namespace
}  // namespace zuv
