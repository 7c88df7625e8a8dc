// Request signing: the HMAC helpers against the published test vectors, and the
// HMACSignRequest routine run through an engine with a signing key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/request_signing.h"
#include "foundation/logger.h"
#include "support/engine_fixture.h"

namespace zuv {
namespace {

const char kKey[] = "0123456789abcdef0123456789abcdef";

// Test vectors of RFC 2202 (HMAC-SHA1) and RFC 4231 (HMAC-SHA512); the expected digests are
// the RFCs' hexadecimal values written in Base64, the form the routine returns.
struct Vector {
  const char* name;
  THmacHash hash;
  std::string key;
  std::string data;
  const char* base64;
};

TEST(HmacBase64Test, PublishedTestVectors) {
  const std::vector<Vector> vectors = {
      // RFC 2202 case 1: b617318655057264e28bc0b6fb378c8ef146be00
      {"2202-1", THmacHash::Sha1, std::string(20, '\x0b'), "Hi There",
       "thcxhlUFcmTii8C2+zeMjvFGvgA="},
      // RFC 2202 case 2: effcdf6ae5eb2fa2d27416d5f184df9c259a7c79
      {"2202-2", THmacHash::Sha1, "Jefe", "what do ya want for nothing?",
       "7/zfauXrL6LSdBbV8YTfnCWafHk="},
      // RFC 2202 case 6 (key longer than a block): aa4ae5e15272d00e95705637ce8a3b55ed402112
      {"2202-6", THmacHash::Sha1, std::string(80, '\xaa'),
       "Test Using Larger Than Block-Size Key - Hash Key First", "qkrl4VJy0A6VcFY3zoo7Ve1AIRI="},
      // RFC 4231 case 1: 87aa7cde...3a126854
      {"4231-1", THmacHash::Sha512, std::string(20, '\x0b'), "Hi There",
       "h6p83qXvYZ1P8LQkGh1ssCN59OLOTsJ4etCzBUXhfN7aqDO31rinAgOLJ06uo/Tkvp2RTuth8XAuaWwgOhJoVA=="},
      // RFC 4231 case 2: 164b7a7b...38bce737
      {"4231-2", THmacHash::Sha512, "Jefe", "what do ya want for nothing?",
       "Fkt6e/z4GeLjlfvnO1bgo4e9ZCIugx/WECcM1+olBVSXWL91wFqZSm0DT2X48Ob9yuqxo01Ka0tjbgcKOLznNw=="},
      // RFC 4231 case 6 (key longer than a block): 80b24263...5d786598
      {"4231-6", THmacHash::Sha512, std::string(131, '\xaa'),
       "Test Using Larger Than Block-Size Key - Hash Key First",
       "gLJCY8fBo+u3FJPB3XvotJtG0fQbSu7BEhsBN4P481JrVtA34F8lmL0P0iFdah5SleZPc/Y/CuyLkVqYXXhlmA=="},
  };
  for (const Vector& v : vectors) EXPECT_EQ(HmacBase64(v.hash, v.key, v.data), v.base64) << v.name;
}

TEST(RequestTextToSignTest, CaseChangesTouchAsciiLettersOnly) {
  EXPECT_EQ(RequestTextToSign("get", "AbC", "/Path", "4", "5", ""), "GET\nabc\n/path\n4\n5\n");
  EXPECT_EQ(RequestTextToSign("get", "AbC", "/Path", "4", "5", "x"), "GET\nabc\n/path\n4\n5\nx\n");
  EXPECT_EQ(RequestTextToSign("pöst", "ÄBC", "/Ü", "Keep", "AS IS", "Six"),
            "PöST\nÄbc\n/Ü\nKeep\nAS IS\nSix\n");
  EXPECT_EQ(RequestTextToSign("", "", "", "", "", ""), "\n\n\n\n\n");
}

// The key comes from the test, never from the environment.
class SigningTest : public EngineFixture {
 protected:
  SigningTest() : envKey_(kSigningKeyVariable, nullptr) { SetRequestSigningKey(kKey); }
  ~SigningTest() override { SetRequestSigningKey(""); }

  testsupport::ScopedEnv envKey_;
};

// Expected signatures computed independently (openssl dgst -hmac with the key above).
TEST_F(SigningTest, SignsWithSha512WithoutASixthPartAndSha1WithIt) {
  const std::string sha512 =
      Resolve("[HMACSignRequest(\"get\",\"AbC\",\"/Path\",\"4\",\"5\",\"\")]");
  EXPECT_EQ(
      sha512,
      "JIoXpFpo9FMRFb9ZDCmuwq6htorVnYcXW61y4+jgJ3dSmxkR/1+AYX8u+uQguSwegKnVV/d9baCRefS7jjh5Ug==");
  EXPECT_EQ(sha512.size(), 88u);
  const std::string sha1 =
      Resolve("[HMACSignRequest(\"get\",\"AbC\",\"/Path\",\"4\",\"5\",\"x\")]");
  EXPECT_EQ(sha1, "cZ0YX5teuW8aCV/IdACZ4HxHwBw=");
  EXPECT_EQ(sha1.size(), 28u);
  EXPECT_EQ(Resolve("[HMACSignRequest(\"GET\",\"abc\",\"/path\",\"4\",\"5\",\"\")]"), sha512);
  EXPECT_EQ(
      Resolve("[HMACSignRequest(\"post\",\"ÄbC\",\"/V1/Quotes?ID=7\",\"{\"\"A\"\":1}\","
              "\"2024-03-05T14:07:09\",\"\")]"),
      "+qSDgCG75KonflJPz0LP8Zx0l1mW7KaR9Qn+P+f1WFJeWNWQrIdF5/TRemg/1xZQ42NZupqZfC4bCsaEgquHcA==");
  EXPECT_EQ(Resolve("[HMACSignRequest(\"put\",\"HOST\",\"/\",\"\",\"\",\"second\")]"),
            "BJ/JkaE4ckDqISW9Jg2jz/beTQA=");
}

TEST_F(SigningTest, ArgumentCountIsChecked) {
  EXPECT_EQ(Error("[HMACSignRequest(\"a\",\"b\",\"c\",\"d\",\"e\")]"),
            "HMACSignRequest: 5 items found but 6 expected.\r\na\r\nb\r\nc\r\nd\r\ne\r\n");
}

TEST_F(SigningTest, KeyComesFromTheProgramElseTheEnvironment) {
  const std::string statement = "[HMACSignRequest(\"get\",\"AbC\",\"/Path\",\"4\",\"5\",\"x\")]";
  SetRequestSigningKey("");
  EXPECT_EQ(Error(statement),
            "No request signing key is set (environment variable ZUV_SIGNING_KEY).");
  {
    const testsupport::ScopedEnv env(kSigningKeyVariable, kKey);
    EXPECT_EQ(Resolve(statement), "cZ0YX5teuW8aCV/IdACZ4HxHwBw=");
    // The program's key wins over the environment.
    SetRequestSigningKey("ffffffffffffffffffffffffffffffff");
    EXPECT_NE(Resolve(statement), "cZ0YX5teuW8aCV/IdACZ4HxHwBw=");
  }
  {
    const testsupport::ScopedEnv env(kSigningKeyVariable, "0123456789ABCDEF0123456789ABCDEF");
    SetRequestSigningKey("");
    EXPECT_EQ(Error(statement),
              "The request signing key must be 32 lower-case hexadecimal characters.");
  }
}

TEST_F(SigningTest, MalformedKeysAreRefusedWithoutNamingThem) {
  const std::vector<std::string> bad = {
      "0123456789abcdef0123456789abcde",    // 31
      "0123456789abcdef0123456789abcdef0",  // 33
      "0123456789ABCDEF0123456789ABCDEF",   // upper case
      "0123456789abcdef0123456789abcdeg",   // not hexadecimal
  };
  for (const std::string& key : bad) {
    try {
      SetRequestSigningKey(key);
      ADD_FAILURE() << key;
    } catch (const std::exception& e) {
      EXPECT_STREQ(e.what(),
                   "The request signing key must be 32 lower-case hexadecimal characters.");
    }
  }
  // The previous key stays in charge.
  EXPECT_EQ(Resolve("[HMACSignRequest(\"get\",\"AbC\",\"/Path\",\"4\",\"5\",\"x\")]"),
            "cZ0YX5teuW8aCV/IdACZ4HxHwBw=");
  for (const std::string& line : GlobalLogger()->Lines())
    EXPECT_EQ(line.find(kKey), std::string::npos) << line;
}

}  // namespace
}  // namespace zuv
