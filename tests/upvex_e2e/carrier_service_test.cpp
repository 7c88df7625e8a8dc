// The sample carrier service itself: which signed requests it takes, what it answers to what
// is no request of its kind, and the activity reports of the integration mode as the
// program's own poster sends them.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <string>
#include <vector>

#include "carrier_service.h"
#include "rater_settings.h"
#include "request_signature.h"
#include "support/rater_folder.h"
#include "support/service_program.h"
#include "upvex/activity_report.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

// Both the helpers that sign and the service that checks use this key, so a request signed here
// passes the service's check.
const std::string kKey = "00112233445566778899aabbccddeeff";

// The request carries the given time as its ISO UTC date and a fixed body, host and path. Its
// authorization is still empty when SignatureFor reads it, and is then set to the scheme prefix
// followed by that signature.
sample::TSignedRequest SignedRequest(std::chrono::system_clock::time_point when) {
  sample::TSignedRequest request{"POST", "127.0.0.1:18471", "/acord/quote", sample::IsoUtc(when),
                                 "<ACORD/>", ""};
  request.authorization = std::string(sample::kSignatureScheme) + sample::SignatureFor(request, kKey);
  return request;
}

// Each case alters one part of a freshly signed request and expects a reason text containing its
// own reason.
TEST(SampleServiceSignature, OnlyTheSignedRequestWithinTheClockSkewPasses) {
  const auto now = std::chrono::system_clock::now();
  struct Case {
    const char* name;
    void (*change)(sample::TSignedRequest&);
    const char* reason;  // empty: accepted
  };
  const Case cases[] = {
      {"as signed", [](sample::TSignedRequest&) {}, ""},
      {"no date", [](sample::TSignedRequest& r) { r.date.clear(); }, "is not signed"},
      {"no signature", [](sample::TSignedRequest& r) { r.authorization.clear(); }, "is not signed"},
      {"other scheme", [](sample::TSignedRequest& r) { r.authorization.replace(0, 3, "XYZ"); }, "not of the form"},
      {"date not ISO", [](sample::TSignedRequest& r) { r.date = "12/14/2026 10:00"; }, "not a UTC time"},
      {"body changed", [](sample::TSignedRequest& r) { r.body += " "; }, "does not match"},
      {"other host", [](sample::TSignedRequest& r) { r.host = "127.0.0.1:18472"; }, "does not match"},
      {"other path", [](sample::TSignedRequest& r) { r.path = "/acord/quote2"; }, "does not match"},
      {"other method", [](sample::TSignedRequest& r) { r.method = "PUT"; }, "does not match"},
  };
  for (const Case& c : cases) {
    sample::TSignedRequest request = SignedRequest(now);
    c.change(request);
    const sample::TSignatureCheck check = sample::CheckSignature(request, kKey, now, 300s);
    // An empty reason means acceptance. It also passes the next check for any reason text, since
    // find("") returns 0.
    EXPECT_EQ(check.accepted, *c.reason == '\0') << c.name;
    EXPECT_NE(check.reason.find(c.reason), std::string::npos) << c.name << ": " << check.reason;
  }
  // A request signed too long ago (or ahead) is refused although its signature holds.
  for (auto offset : {-301s, 301s})
    EXPECT_NE(sample::CheckSignature(SignedRequest(now + offset), kKey, now, 300s).reason.find("too far"),
              std::string::npos);
  // At 290 seconds the date is still inside the skew, so the request passes.
  EXPECT_TRUE(sample::CheckSignature(SignedRequest(now - 290s), kKey, now, 300s).accepted);
}

class SampleCarrierService : public ::testing::Test {
 protected:
  // Start(0) lets the service pick a free port and returns it. Host() and every client call then
  // use that port.
  SampleCarrierService() {
    sample::TCarrierServiceOptions options;
    options.signingKey = kKey;
    options.activityPassword = "smpl42";
    service_ = std::make_unique<sample::TCarrierService>(options);
    port_ = service_->Start(0);
  }

  // The request is signed with the current time and the host the service really listens on, so the
  // host and date checks hold.
  httplib::Result PostSigned(const std::string& path, const std::string& body) {
    sample::TSignedRequest request{"POST", Host(), path, sample::IsoUtc(std::chrono::system_clock::now()), body, ""};
    const std::string signature = sample::SignatureFor(request, kKey);
    httplib::Client client("127.0.0.1", port_);
    return client.Post(path.c_str(),
                       {{sample::kDateHeader, request.date},
                        {sample::kAuthorizationHeader, std::string(sample::kSignatureScheme) + signature}},
                       body, "text/xml");
  }
  std::string Host() const { return "127.0.0.1:" + std::to_string(port_); }
  std::string ActivityAddress() const {
    return "http://" + Host() + std::string(zuv::kActivityServicePath);
  }

  std::unique_ptr<sample::TCarrierService> service_;
  int port_ = 0;
};

// The same headers and body are sent twice. The second arrival is a replay of a request the
// service has already taken.
TEST_F(SampleCarrierService, TakesASignedRequestOnlyOnce) {
  const std::string path = "/acord/quote";
  sample::TSignedRequest request{"POST", Host(), path, sample::IsoUtc(std::chrono::system_clock::now()), "<ACORD/>", ""};
  const httplib::Headers headers{
      {sample::kDateHeader, request.date},
      {sample::kAuthorizationHeader, std::string(sample::kSignatureScheme) + sample::SignatureFor(request, kKey)}};
  httplib::Client client("127.0.0.1", port_);
  auto first = client.Post(path.c_str(), headers, request.body, "text/xml");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, 200);
  auto replayed = client.Post(path.c_str(), headers, request.body, "text/xml");
  ASSERT_TRUE(replayed);
  EXPECT_EQ(replayed->status, 401);
  EXPECT_EQ(replayed->body, "The request was received before; a signed request is taken only once.");
  // Only the replay is counted as refused; the accepted first request is not.
  EXPECT_EQ(service_->RefusedRequests(), 1);
  // Another request signed the next moment still passes.
  EXPECT_EQ(PostSigned(path, "<ACORD><x/></ACORD>")->status, 200);
}

// A signature is remembered for about twice the 300-second skew: reused at 599 seconds it is
// refused, at 601 seconds it is accepted again. Another signature is unaffected meanwhile.
TEST(SampleServiceReplayGuard, ForgetsASignatureOnceItsDateCouldNoLongerPass) {
  sample::TReplayGuard guard(300s);
  const auto now = std::chrono::system_clock::now();
  EXPECT_TRUE(guard.FirstUse("sig", now).accepted);
  EXPECT_FALSE(guard.FirstUse("sig", now + 599s).accepted);
  EXPECT_TRUE(guard.FirstUse("other", now + 1s).accepted);
  EXPECT_TRUE(guard.FirstUse("sig", now + 601s).accepted);
}

// A signed body that is not an ACORD document gets status 400. A signed ACORD request that names
// no vehicle gets 200, with a Rejected status inside the reply.
TEST_F(SampleCarrierService, AnswersWhatIsNoQuoteRequestPlainly) {
  auto notAcord = PostSigned("/acord/quote", "<Quote/>");
  ASSERT_TRUE(notAcord);
  EXPECT_EQ(notAcord->status, 400);
  EXPECT_EQ(notAcord->body, "The request is not an ACORD document.");

  auto noVehicle = PostSigned(
      "/acord/quote",
      "<ACORD><SignonRq><SignonPswd><CustId><CustLoginId>A1</CustLoginId></CustId><CustPswd><Pswd>Sample-Pw-42</Pswd>"
      "</CustPswd></SignonPswd></SignonRq><InsuranceSvcRq><PersAutoPolicyQuoteInqRq/></InsuranceSvcRq></ACORD>");
  ASSERT_TRUE(noVehicle);
  EXPECT_EQ(noVehicle->status, 200);
  EXPECT_NE(noVehicle->body.find("<MsgStatusCd>Rejected</MsgStatusCd>"), std::string::npos) << noVehicle->body;
  EXPECT_NE(noVehicle->body.find("names no vehicle"), std::string::npos);

  httplib::Client client("127.0.0.1", port_);
  auto unsigned_ = client.Post("/acord/quote", "<ACORD/>", "text/xml");
  ASSERT_TRUE(unsigned_);
  EXPECT_EQ(unsigned_->status, 401);
  EXPECT_EQ(unsigned_->get_header_value("WWW-Authenticate"), "ZUV-HMAC-SHA512");
  // Of the requests so far only the unsigned one counts as refused; the 400 and the Rejected reply
  // do not.
  EXPECT_EQ(service_->RefusedRequests(), 1);
  auto noQuote = client.Get("/quotes/SMQ-99999");
  ASSERT_TRUE(noQuote);
  EXPECT_EQ(noQuote->status, 404);

  // In garbage mode a signed request still gets 200, but the body is no ACORD reply.
  service_->SetAnswerGarbage(true);
  auto garbage = PostSigned("/acord/quote", "<ACORD/>");
  ASSERT_TRUE(garbage);
  EXPECT_EQ(garbage->status, 200);
  EXPECT_EQ(garbage->body.find("<ACORD"), std::string::npos);
}

// The manufacturer arrives as an escaped entity in the XML. The quote page must show it escaped
// again, never as a raw tag.
TEST_F(SampleCarrierService, QuotePagesShowRequestTextEscaped) {
  auto answer = PostSigned(
      "/acord/quote",
      "<ACORD><SignonRq><SignonPswd><CustId><CustLoginId>A1</CustLoginId></CustId><CustPswd><Pswd>Sample-Pw-42</Pswd>"
      "</CustPswd></SignonPswd></SignonRq><InsuranceSvcRq><PersAutoPolicyQuoteInqRq><PersAutoLineBusiness>"
      "<PersVeh id=\"V1\"><Manufacturer>&lt;script&gt;x</Manufacturer><ModelYear>2020</ModelYear></PersVeh>"
      "</PersAutoLineBusiness></PersAutoPolicyQuoteInqRq></InsuranceSvcRq></ACORD>");
  ASSERT_TRUE(answer);
  const std::string url = QuotePageUrl(answer->body);
  ASSERT_TRUE(url.starts_with("http://" + Host() + "/quotes/")) << answer->body;
  httplib::Client client("127.0.0.1", port_);
  // The page link from the reply holds the service's full address, and only its path from
  // "/quotes/" on is requested.
  auto page = client.Get(url.substr(url.find("/quotes/")).c_str());
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("2020 &lt;script&gt;x"), std::string::npos) << page->body;
  EXPECT_EQ(page->body.find("<script>"), std::string::npos);
}

// Reports are built with the activity password the fixture gave the service.
TEST_F(SampleCarrierService, TakesTheIntegrationModesActivityReports) {
  const std::string report = zuv::BuildActivityReport("smpl42", "SAMPLEAMS", "two-way", "4711", "", "");
  EXPECT_EQ(zuv::PostActivityReport(ActivityAddress(), report).find("Logged") != std::string::npos, true);
  const std::string exception =
      zuv::BuildActivityReport("smpl42", "EXCEPTION", "SAMPLEAMS", "two-way", "", "Rater location\r\nnot found");
  zuv::PostActivityReport(ActivityAddress(), exception);
  // Each report is logged as one line. The CR and LF in the exception's text each become a space,
  // so "location\r\nnot" turns into "location  not".
  EXPECT_EQ(service_->ActivityLines(),
            (std::vector<std::string>{
                "QUORIN | Integration Activity | SAMPLEAMS | two-way | 4711 |  | ",
                "QUORIN | Integration Activity | EXCEPTION | SAMPLEAMS | two-way |  | Rater location  not found"}));

  // With a wrong password the post fails with status 401, and the log stays at its two lines.
  const std::string refused = zuv::PostActivityReport(
      ActivityAddress(), zuv::BuildActivityReport("wrong1", "SAMPLEAMS", "two-way", "", "", ""));
  EXPECT_NE(refused.find("Transfer failed with status 401"), std::string::npos) << refused;
  EXPECT_EQ(service_->ActivityLines().size(), 2u);
}

// The first service is given port 0 and takes a free port; the second is given that same port.
TEST(SampleServiceProgram, ABusyPortEndsASecondServiceWithExitCode1) {
  RaterFolder rater;
  ServiceRun first(ServiceProgram(), {"--rater-folder", rater.Path(), "--port", "0", "--quiet"});
  const int port = first.Port();
  ASSERT_GT(port, 0) << first.OutputWith("");
  ServiceRun second(ServiceProgram(), {"--rater-folder", rater.Path(), "--port", std::to_string(port), "--quiet"});
  EXPECT_EQ(second.ExitCode(std::chrono::seconds(5)), 1) << "two services share port " << port;
  EXPECT_NE(second.OutputWith("is another program using the port?").find(
                "carrier_service: Cannot listen on 127.0.0.1:" + std::to_string(port)),
            std::string::npos)
      << second.OutputWith("");
  // An exit code of -1 after waiting zero milliseconds shows the first service is still running.
  EXPECT_EQ(first.ExitCode(std::chrono::milliseconds(0)), -1) << "the first service goes on";
}

TEST(SampleServiceProgram, TakesItsSecretsFromFilesOrTheRaterFolderNeverFromItsCommandLine) {
  RaterFolder rater;
  // Each secret given on the command line ends the program with exit code 2, and the message
  // points to the matching -file option.
  for (const char* option : {"--key", "--agency-password", "--activity-password"}) {
    ServiceRun refused(ServiceProgram(), {option, "00112233445566778899aabbccddeeff", "--rater-folder", rater.Path(), "--port", "0"});
    EXPECT_EQ(refused.ExitCode(std::chrono::seconds(5)), 2) << option;
    EXPECT_NE(refused.OutputWith("-file FILE").find(std::string(option) + " is no longer taken"), std::string::npos)
        << refused.OutputWith("");
  }

  // The key file and the password file both end in a newline, which the service must not take as
  // part of the secret.
  const std::string keyFile = rater.Write("secrets/key", kKey + "\n");
  const std::string passwordFile = rater.Write("secrets/agency", "s3cret\n");
  ServiceRun service(ServiceProgram(), {"--key-file", keyFile, "--agency-password-file", passwordFile, "--port", "0", "--quiet"});
  const int port = service.Port();
  ASSERT_GT(port, 0) << service.OutputWith("");
  auto quoteWithPassword = [port](const std::string& password) {
    auto answer = PostSigned(port, "/acord/quote", SampleQuoteRequest("Pat", "Salem", password), kKey);
    return answer ? answer->body : std::string("(no answer)");
  };
  // The password from the file is accepted with status 0, while the sample password that would
  // otherwise apply now gets status 1740.
  EXPECT_NE(quoteWithPassword("s3cret").find("<StatusCd>0</StatusCd>"), std::string::npos);
  EXPECT_NE(quoteWithPassword("Sample-Pw-42").find("<StatusCd>1740</StatusCd>"), std::string::npos);

  // A key file that does not exist ends the program with exit code 1.
  ServiceRun noKey(ServiceProgram(), {"--key-file", rater.Path() + "secrets/none", "--port", "0"});
  EXPECT_EQ(noKey.ExitCode(std::chrono::seconds(5)), 1);
  EXPECT_NE(noKey.OutputWith("secret file").find("Cannot read the secret file"), std::string::npos)
      << noKey.OutputWith("");
}

// With no password file given, the agency password is the one stored in the sample rater folder.
TEST(SampleServiceProgram, ReadsTheSampleCarriersAgencyPasswordFromTheRaterFolder) {
  RaterFolder rater;
  EXPECT_EQ(sample::ReadRaterAgencyPassword(rater.Path()), "Sample-Pw-42");
}

}  // namespace
}  // namespace e2e
