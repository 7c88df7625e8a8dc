// A carrier or activity service that answers with an error page quoting the request (as
// written, escaped for HTML with numeric or named references, percent-encoded by the
// program's own URL form encoding, escaped for JSON) and even the signing key it shares (in
// Base64 or hexadecimal too); a page whose script writes a secret to the console; a secret on
// the command line: the built programs' logs and standard error hold none of the secrets.
#include <gtest/gtest.h>

#include <httplib.h>

#include <chrono>
#include <cctype>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "engine/text_codecs.h"
#include "foundation/scrambler.h"
#include "platform/secret_mask.h"
#include "rater_settings.h"
#include "platform/utf8.h"
#include "support/program_run.h"
#include "support/rater_folder.h"
#include "support/service_fixture.h"
#include "support/temp_dir.h"
#include "support/xml_text.h"

namespace e2e {
namespace {

// The shipped sample's agency password reads as a word of its own: held as a secret, it leaves
// the sample's folder, file and carrier names whole.
TEST(ShippedSamplePassword, MasksNoPartOfOtherNames) {
  const RaterFolder rater;
  const std::string password = sample::ReadRaterAgencyPassword(rater.Path());  // now a secret
  ASSERT_FALSE(password.empty());
  for (const char* text : {"/home/pat/samples/SampleQuote.xml", "DATA\\SampleQuote.xml", "Sample Mutual (local test service)",
                           "com.samplemutual_QuoteURL", "a sample, two samples"})
    EXPECT_EQ(platform::MaskSecrets(text), text);
  EXPECT_EQ(platform::MaskSecrets("<Pswd>" + password + "</Pswd>"), "<Pswd>********</Pswd>");
}

#ifndef ZUV_RATER_DIR
TEST(SecretsInLogs, NeedsTheLaidOutRaterFolder) { GTEST_SKIP() << "no rater folder in this build"; }
#else

std::string HtmlEscaped(const std::string& text) { return testsupport::XmlText(text); }

std::string PercentEncoded(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      char code[4];
      std::snprintf(code, sizeof code, "%%%02X", c);
      out += code;
    }
  }
  return out;
}

// Every character as a decimal character reference.
std::string AsReferences(const std::string& text) {
  std::string out;
  for (unsigned char c : text) out += "&#" + std::to_string(c) + ";";
  return out;
}

// JSON string escaping as services write it: every character outside ASCII as "\u" and four
// hexadecimal digits.
std::string JsonEscaped(const std::string& text) {
  std::string out;
  for (char16_t unit : platform::utf8::ToUtf16(text)) {
    if (unit == '"' || unit == '\\') {
      out += '\\';
      out += static_cast<char>(unit);
    } else if (unit < 0x20 || unit > 0x7E) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(unit));
      out += escape;
    } else {
      out += static_cast<char>(unit);
    }
  }
  return out;
}

// Escaped for HTML, the letters outside ASCII of the test's passwords by their names.
std::string HtmlNamed(const std::string& text) {
  std::string out = HtmlEscaped(text);
  for (const auto& [letter, name] : {std::pair<std::string, std::string>{"é", "&eacute;"}, {"ü", "&uuml;"}, {"ß", "&szlig;"}})
    for (std::size_t at = out.find(letter); at != std::string::npos; at = out.find(letter, at))
      out.replace(at, letter.size(), name);
  return out;
}

using Form = std::string (*)(const std::string&);

std::string AsWritten(const std::string& text) { return text; }
// The program's own encoders, as the string routines give them to scripts.
std::string HttpEncoded(const std::string& text) { return zuv::HTTPEncode(text); }
std::string Base64Encoded(const std::string& text) { return zuv::Base64Encode(text); }
std::string HexEncoded(const std::string& text) { return zuv::HexStringEncode(text); }

// The agency password of the shipped settings.
constexpr const char kShippedPassword[] = "Sample-Pw-42";

// Answers every POST with 500 and an error page that quotes what it was sent and the key it
// checks signatures with, each in its form.
class QuotingPeer {
 public:
  QuotingPeer(Form bodyForm, Form keyForm, const std::string& key) {
    server_.Post(".*", [=](const httplib::Request& request, httplib::Response& response) {
      response.status = 500;
      response.set_content("<html><body><h1>Internal Server Error</h1><pre>" + bodyForm(request.body) +
                               "</pre><p>Signed with " + keyForm(key) + "</p></body></html>",
                           "text/html");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!server_.is_running() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ~QuotingPeer() {
    server_.stop();
    thread_.join();
  }
  int Port() const { return port_; }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

class SecretsInLogs : public ::testing::Test {
 protected:
  SecretsInLogs() { rater_.AddPrograms(ZUV_RATER_DIR); }

  // Points the carriers and the activity service at the peer; a non-empty password replaces
  // the sample carrier's agency password (stored scrambled, as Apply stores it).
  void UsePeer(const QuotingPeer& peer, const std::string& agencyPassword) const {
    const std::string host = "127.0.0.1:" + std::to_string(peer.Port());
    std::string password;
    if (!agencyPassword.empty())
      password = "<AgencyPassword>" + HtmlEscaped(zuv::EncryptText(agencyPassword)) + "</AgencyPassword>";
    rater_.Write("Data/Upvexa.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZUVSettings><Carriers><SAMPLE>"
                                    "<ServiceHost>" + host + "</ServiceHost>" + password +
                                        "</SAMPLE></Carriers></ZUVSettings>\n");
    rater_.Write("Data/Quorina.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZUVSettings><Quorin><ActivityURI>http://" +
                                         host + "/webapps/ferrolink/svc/logger/log.aspx</ActivityURI></Quorin></ZUVSettings>\n");
  }

  ProgramRun Run(const std::string& program, const std::vector<std::string>& arguments) const {
    return RunInFolder(rater_.Path(), program, arguments, {{"TMPDIR", home_.Path()}});
  }

  testsupport::TempDir home_;
  testsupport::ScopedEnv xdg_{"XDG_DATA_HOME", (home_.Path() + "share").c_str()};
  testsupport::ScopedEnv driveC_{"ZUV_DRIVE_C", (home_.Path() + "drive_c").c_str()};
  RaterFolder rater_;
  const std::string key_ = ShippedSigningKey();
};

TEST_F(SecretsInLogs, AnUploadAnsweredWithTheRequestQuotedLogsNoSecret) {
  struct Case {
    const char* name;
    Form bodyForm;
    Form keyForm;
    std::string password;
  };
  const Case cases[] = {
      {"as written", AsWritten, AsWritten, kShippedPassword},
      {"escaped", HtmlEscaped, AsReferences, "Ag&nt<Pw>%1 x"},
      {"percent-encoded", PercentEncoded, PercentEncoded, "Ag&nt<Pw>%1 x"},
      {"the program's URL form encoding and Base64", HttpEncoded, Base64Encoded, "Pässwort-17"},
      {"JSON and hexadecimal", JsonEscaped, HexEncoded, "Grüße42"},
      {"HTML's named references", HtmlNamed, AsReferences, "CaféSecret"},
  };
  for (const Case& c : cases) {
    const QuotingPeer peer(c.bodyForm, c.keyForm, key_);
    UsePeer(peer, c.password == kShippedPassword ? "" : c.password);
    std::remove((rater_.Path() + "Upvex.log").c_str());

    const ProgramRun run = Run("Upvex.exe", {"carrierid=SAMPLE", "silent=1"});
    const std::string log = ReadFile(rater_.Path() + "Upvex.log");
    EXPECT_EQ(run.exitCode, 1) << c.name << ":\n" << run.output;
    // The page did reach both, with the secrets masked.
    EXPECT_TRUE(Contains(run.output, "answered with HTTP status 500")) << c.name << ":\n" << run.output;
    EXPECT_TRUE(Contains(log, "answered with HTTP status 500")) << c.name << ":\n" << log;
    EXPECT_TRUE(Contains(log, "Signed with ********")) << c.name << ":\n" << log;
    // The request carries the password escaped as XML; the page quotes that in its form.
    for (const std::string& text : {run.output, log}) {
      for (const std::string& secret :
           {c.password, c.bodyForm(HtmlEscaped(c.password)), key_, c.keyForm(key_)})
        EXPECT_FALSE(Contains(text, secret)) << c.name << ": " << secret << " in\n" << text;
    }
  }
}

TEST_F(SecretsInLogs, AnActivityReportAnsweredWithTheReportQuotedLogsNoPassword) {
  const QuotingPeer peer(AsWritten, AsWritten, key_);
  UsePeer(peer, "");
  rater_.Write("Quorin.logit", "");  // Quorin.exe writes its log only then
  const std::string data = rater_.Write("agency/QUOTE.TXT", "SAMPLEAMS|WHITFIELD, DANA|WORCESTER|MA|AUTOP\r\n");

  const ProgramRun run = Run("Quorin.exe", {"/SYSTEM", "SAMPLEAMS", "/CVOUT", data});
  const std::string log = ReadFile(rater_.Path() + "Quorin.log");
  EXPECT_TRUE(Contains(log, "Transfer failed with status 500")) << log << "\n" << run.output;
  EXPECT_TRUE(Contains(log, "<Pwd>********</Pwd>")) << log;
  for (const std::string& text : {run.output, log}) {
    EXPECT_FALSE(Contains(text, "smpl42")) << text;
    EXPECT_FALSE(Contains(text, key_)) << text;
  }
}

// The command line is logged first, before any setting is read: its line is masked too when
// it quotes a value that becomes a secret later in the run.
TEST_F(SecretsInLogs, TheLoggedCommandLineHoldsNoSecret) {
  const QuotingPeer peer(AsWritten, AsWritten, key_);
  UsePeer(peer, "");
  std::remove((rater_.Path() + "Upvex.log").c_str());

  const ProgramRun run = Run("Upvex.exe", {"carrierid=SAMPLE", "silent=1", std::string("note=") + kShippedPassword});
  const std::string log = ReadFile(rater_.Path() + "Upvex.log");
  EXPECT_TRUE(Contains(log, "CommandLine: ")) << log;
  EXPECT_TRUE(Contains(log, "silent=1 note=********")) << log;
  for (const std::string& text : {run.output, log}) EXPECT_FALSE(Contains(text, kShippedPassword)) << text;
}

// A program that the script starts inherits the program's standard error and writes the agency
// password there: every writer of the program's standard error passes the mask, not only the
// program's own code.
TEST_F(SecretsInLogs, AProgramTheScriptStartsWritesNoSecretOnStandardError) {
  const std::string supportEnd = "</body></html>\")]]]></S>\n      </Support>";
  std::string script = rater_.Read("Data/Upvex.xml");
  const std::size_t end = script.find(supportEnd);
  ASSERT_NE(end, std::string::npos);
  script.insert(end + supportEnd.find("]]]>") + 1,
                "[RunProgram(\"/bin/sh -c \"\"echo started program quotes \"{AgencyPassword}\" >&2\"\"\",\"true\")]");
  rater_.Write("Data/Upvex.xml", script);
  const QuotingPeer peer(AsWritten, AsWritten, key_);
  UsePeer(peer, "");

  const ProgramRun run = Run("Upvex.exe", {"carrierid=SAMPLE", "silent=1"});
  EXPECT_TRUE(Contains(run.output, "started program quotes ********\n")) << run.output;
  EXPECT_FALSE(Contains(run.output, kShippedPassword)) << run.output;
}

// A page the program shows writes the agency password to its script console, as written and
// in Base64: Qt WebEngine hands the lines to Qt's "js" category, which writes them to
// standard error. (A whole upload against the sample service, so that the pages are shown.)
class PageConsoleSecrets : public ServiceFixture {
 protected:
  PageConsoleSecrets() { rater_.AddPrograms(ZUV_RATER_DIR); }
};

TEST_F(PageConsoleSecrets, APagesConsoleLinesOnStandardErrorHoldNoSecret) {
  const std::string shown = "<h2>Sample Mutual Insurance</h2>";
  std::string script = rater_.Read("Data/Upvex.xml");
  const std::size_t at = script.find(shown);
  ASSERT_NE(at, std::string::npos);
  script.insert(at + shown.size(),
                "<script>console.error('page quotes \"{AgencyPassword}\"');"
                "console.warn('in Base64 ' + btoa('\"{AgencyPassword}\"'));</script>");
  // A silent run does not wait for its pages; copying one waits until it is loaded.
  const std::string supportEnd = "</body></html>\")]]]></S>\n      </Support>";
  const std::size_t end = script.find(supportEnd);
  ASSERT_NE(end, std::string::npos);
  script.insert(end + supportEnd.find("]]]>") + 1, "[CopyBrowser(\"wbSupport\")]");
  rater_.Write("Data/Upvex.xml", script);

  const ProgramRun run = RunInFolder(rater_.Path(), "Upvex.exe", {"carrierid=SAMPLE", "silent=1"},
                                     {{"TMPDIR", home_.Path()}});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, "js: page quotes ********")) << run.output;
  EXPECT_TRUE(Contains(run.output, "js: in Base64 ********")) << run.output;
  for (const std::string& secret : {std::string(kShippedPassword), Base64Encoded(kShippedPassword)})
    EXPECT_FALSE(Contains(run.output, secret)) << run.output;
}

#endif

}  // namespace
}  // namespace e2e
