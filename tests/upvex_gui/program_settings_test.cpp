/*
 * Checks ApplyRequestSigningKey, which reads the request signing key from layered settings files,
 * unscrambles it and installs it as the process-wide signing key. The layers are the shipped file
 * in the program's Data folder, another file beside it, and a user file under the data home. Each
 * test writes the layers in temp folders and calls the function. It then compares a real
 * HMAC-SHA512 signature with one made under the expected key, so the key is checked by its effect.
 * The returned notice is empty on success and otherwise must never contain the key.
 */
#include "upvex/gui/program_settings.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/request_signing.h"
#include "foundation/scrambler.h"
#include "platform/exception.h"
#include "support/temp_dir.h"
#include "upvex_fixture.h"

namespace zuv {
namespace {

using testsupport::ScopedEnv;
using testsupport::TempDir;
using upvextest::XmlEscaped;

// A well-formed key of 32 hex digits; tests scramble it with EncryptText before writing it to a
// layer.
constexpr std::string_view kKey = "0123456789abcdef0123456789abcdef";

// Wraps one item in the settings root and its Program section, the shape each layer file takes
// here.
std::string Layer(std::string_view item) {
  return fmt::format("<?xml version=\"1.0\"?><ZUVSettings><Program>{}</Program></ZUVSettings>", item);
}

class ProgramSettingsTest : public ::testing::Test {
 protected:
  // The signing key is process-wide state, so it is cleared after each test to keep the next one
  // from inheriting it.
  ~ProgramSettingsTest() override { SetRequestSigningKey(""); }

  void WriteDefaults(std::string_view scrambledKey) {
    program_.Write("Data/Upvexd.xml",
                   Layer(fmt::format("<RequestSigningKey>{}</RequestSigningKey>", XmlEscaped(scrambledKey))));
  }
  // The signature under the key the program set, or the error when it has none.
  static std::string Signature() {
    try {
      return SignWithRequestKey(THmacHash::Sha512, "message");
    } catch (const platform::Exception& e) {
      return std::string("error: ") + e.what();
    }
  }
  static std::string SignatureUnder(std::string_view key) {
    return HmacBase64(THmacHash::Sha512, key, "message");
  }

  TempDir program_;
  TempDir home_;
  // Points the user layer at the temp home and unsets the environment key, so only files a test
  // writes can supply a key.
  ScopedEnv xdg_{"XDG_DATA_HOME", home_.Path().c_str()};
  ScopedEnv envKey_{kSigningKeyVariable, nullptr};
};

TEST_F(ProgramSettingsTest, ScrambledKeyBecomesTheSigningKey) {
  WriteDefaults(EncryptText(kKey));
  EXPECT_EQ(ApplyRequestSigningKey(program_.Path()), "");
  EXPECT_EQ(Signature(), SignatureUnder(kKey));
}

TEST_F(ProgramSettingsTest, UserLayerOverridesTheShippedKey) {
  WriteDefaults(EncryptText(kKey));
  const std::string mine = "ffffffffffffffffffffffffffffffff";
  std::filesystem::create_directories(home_.Path("Harwelt Software"));
  home_.Write("Harwelt Software/Upvexu.xml",
              Layer(fmt::format("<RequestSigningKey>{}</RequestSigningKey>", XmlEscaped(EncryptText(mine)))));
  EXPECT_EQ(ApplyRequestSigningKey(program_.Path()), "");
  EXPECT_EQ(Signature(), SignatureUnder(mine));
}

TEST_F(ProgramSettingsTest, NoKeyLeavesTheEnvironmentInCharge) {
  // A key left from a previous call; an empty shipped key must clear it rather than keep it.
  SetRequestSigningKey(std::string(kKey));  // from an earlier start in this process
  WriteDefaults("");
  EXPECT_EQ(ApplyRequestSigningKey(program_.Path()), "");
  EXPECT_NE(Signature().find("error"), std::string::npos);

  const std::string fromEnv = "abcdefabcdefabcdefabcdefabcdefab";
  // Once no key is set by settings, signing takes the environment variable as it stands when
  // signing.
  ScopedEnv env(kSigningKeyVariable, fromEnv.c_str());
  EXPECT_EQ(Signature(), SignatureUnder(fromEnv));
}

TEST_F(ProgramSettingsTest, WithoutTheShippedLayerNothingIsReadOrMade) {
  EXPECT_EQ(ApplyRequestSigningKey(program_.Path()), "");
  EXPECT_FALSE(std::filesystem::exists(program_.Path("Data/Upvexa.xml")));
  EXPECT_NE(Signature().find("error"), std::string::npos);
}

TEST_F(ProgramSettingsTest, MalformedKeyIsReportedWithoutTheKey) {
  const std::string wrong = "not-a-hex-key-but-a-secret-anyway";
  WriteDefaults(EncryptText(wrong));
  const std::string notice = ApplyRequestSigningKey(program_.Path());
  EXPECT_NE(notice.find("RequestSigningKey"), std::string::npos);
  EXPECT_NE(notice.find("not a valid key"), std::string::npos);
  EXPECT_EQ(notice.find("secret"), std::string::npos);
  // Not even a prefix of the scrambled form may leak into the notice.
  EXPECT_EQ(notice.find(EncryptText(wrong).substr(0, 8)), std::string::npos);
  EXPECT_NE(Signature().find("error"), std::string::npos);

  WriteDefaults("plain text that was never scrambled");
  EXPECT_NE(ApplyRequestSigningKey(program_.Path()).find("not a valid key"), std::string::npos);
}

TEST_F(ProgramSettingsTest, BrokenLayerIsMovedAsideAndTheOthersStillCount) {
  WriteDefaults(EncryptText(kKey));
  // A truncated layer is renamed with a CannotParse suffix, while the key from the shipped layer
  // still applies.
  program_.Write("Data/Upvexa.xml", "<ZUVSettings><Program>");
  const std::string notice = ApplyRequestSigningKey(program_.Path());
  EXPECT_NE(notice.find("could not be read completely"), std::string::npos);
  EXPECT_EQ(Signature(), SignatureUnder(kKey));
  bool movedAside = false;
  for (const auto& entry : std::filesystem::directory_iterator(program_.Path("Data")))
    movedAside |= entry.path().filename().string().starts_with("Upvexa.xmlCannotParse");
  EXPECT_TRUE(movedAside);
}

TEST_F(ProgramSettingsTest, BrokenShippedLayerIsReported) {
  program_.Write("Data/Upvexd.xml", "<ZUVSettings><Program>");
  const std::string notice = ApplyRequestSigningKey(program_.Path());
  EXPECT_NE(notice.find("could not be read"), std::string::npos);
  EXPECT_NE(Signature().find("error"), std::string::npos);
}

}  // namespace
}  // namespace zuv
