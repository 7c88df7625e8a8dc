// Every secret that a script hands to the engine (HTTP passwords, the request-signing key, a
// text it decrypts) is masked in the process's log lines from then on.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/engine.h"
#include "engine/http_routines.h"
#include "engine/parser.h"
#include "engine/request_signing.h"
#include "foundation/scrambler.h"
#include "platform/codepage.h"
#include "platform/command_line.h"
#include "platform/secret_mask.h"
#include "support/temp_dir.h"

namespace zuv {
namespace {

class SecretRegistrationTest : public ::testing::Test {
 protected:
  SecretRegistrationTest() {
    platform::SetProcessCommandLine("prog");
    // Forgetting secrets up front makes the ASSERT_FALSE checks meaningful, because a value
    // registered by another test would already be masked.
    platform::ForgetSecrets();
    engine_ = std::make_unique<Tzuv_cpI>();
    engine_->AddInterface(&http_);
  }
  ~SecretRegistrationTest() override {
    // Clears the program key so that later tests do not start with one set.
    SetRequestSigningKey("");
    platform::ForgetSecrets();
  }

  std::string R(const std::string& statement) { return engine_->ResolveStatement(statement); }
  // True only when MaskSecrets turns the bracketed secret into eight asterisks while leaving the
  // brackets, which is what happens to a registered secret.
  static bool Masked(const std::string& secret) {
    return platform::MaskSecrets("<" + secret + ">") == "<********>";
  }

  testsupport::ScopedEnv envKey_{kSigningKeyVariable, nullptr};
  TzuvHTTP_cpIII http_;
  // Declared after http_ so that it is destroyed first, while the set it dispatches to still
  // exists.
  std::unique_ptr<Tzuv_cpI> engine_;
};

TEST_F(SecretRegistrationTest, HttpPasswordsAreSecrets) {
  ASSERT_FALSE(Masked("open-pass1"));
  // Each routine answers "1", and the statement joins the answers into "11". Only the password
  // argument becomes a secret; the agent text stays visible.
  EXPECT_EQ(R(R"([HTTPInit()][HTTPOpen("POST","http://127.0.0.1:9/","False","agent","open-pass1")])"), "11");
  EXPECT_TRUE(Masked("open-pass1"));
  EXPECT_FALSE(Masked("agent"));

  ASSERT_FALSE(Masked("basic-pass2"));
  EXPECT_EQ(R(R"([HTTPIndyInit()][HTTPIndyBasicAuthentication("agent","basic-pass2")])"), "11");
  EXPECT_TRUE(Masked("basic-pass2"));
}

TEST_F(SecretRegistrationTest, SigningKeysAreSecrets) {
  const std::string programKey = "0123456789abcdef0123456789abcdef";
  SetRequestSigningKey(programKey);
  EXPECT_TRUE(Masked(programKey));

  SetRequestSigningKey("");
  const std::string environmentKey = "fedcba9876543210fedcba9876543210";
  const testsupport::ScopedEnv env(kSigningKeyVariable, environmentKey.c_str());
  ASSERT_FALSE(Masked(environmentKey));
  // The environment key is registered when signing reads it, not when the variable is set, so it
  // is unmasked before this call and masked after it.
  SignWithRequestKey(THmacHash::Sha512, "message");
  EXPECT_TRUE(Masked(environmentKey));
  // A key once held stays a secret after it was replaced.
  EXPECT_TRUE(Masked(programKey));
}

TEST_F(SecretRegistrationTest, TextsAScriptDecryptsAreSecrets) {
  const std::string scrambled = platform::AnsiToUtf8(Cryptogram("script secret", 2, true, 0, 0, 32, 255));
  engine_->Parser().SetVariable("stored", scrambled);
  // The plain text is registered as soon as the script decrypts it.
  EXPECT_EQ(R("[DecryptText({stored})]"), "script secret");
  EXPECT_TRUE(Masked("script secret"));
}

}  // namespace
}  // namespace zuv
