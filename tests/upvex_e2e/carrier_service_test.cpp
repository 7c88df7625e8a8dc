// The sample carrier service itself: which signed requests it takes, what it answers to what
// is no request of its kind, and the activity reports of the integration mode as the
// program's own poster sends them.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <string>

#include "carrier_service.h"
#include "request_signature.h"
#include "upvex/activity_report.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

const std::string kKey = "00112233445566778899aabbccddeeff";

sample::TSignedRequest SignedRequest(std::chrono::system_clock::time_point when) {
  sample::TSignedRequest request{"POST", "127.0.0.1:18471", "/acord/quote", sample::IsoUtc(when),
                                 "<ACORD/>", ""};
  request.authorization = std::string(sample::kSignatureScheme) + sample::SignatureFor(request, kKey);
  return request;
}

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
    EXPECT_EQ(check.accepted, *c.reason == '\0') << c.name;
    EXPECT_NE(check.reason.find(c.reason), std::string::npos) << c.name << ": " << check.reason;
  }
  // A request signed too long ago (or ahead) is refused although its signature holds.
  for (auto offset : {-301s, 301s})
    EXPECT_NE(sample::CheckSignature(SignedRequest(now + offset), kKey, now, 300s).reason.find("too far"),
              std::string::npos);
  EXPECT_TRUE(sample::CheckSignature(SignedRequest(now - 290s), kKey, now, 300s).accepted);
}

class SampleCarrierService : public ::testing::Test {
 protected:
  SampleCarrierService() {
    sample::TCarrierServiceOptions options;
    options.signingKey = kKey;
    options.activityPassword = "smpl42";
    service_ = std::make_unique<sample::TCarrierService>(options);
    port_ = service_->Start(0);
  }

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

TEST_F(SampleCarrierService, AnswersWhatIsNoQuoteRequestPlainly) {
  auto notAcord = PostSigned("/acord/quote", "<Quote/>");
  ASSERT_TRUE(notAcord);
  EXPECT_EQ(notAcord->status, 400);
  EXPECT_EQ(notAcord->body, "The request is not an ACORD document.");

  auto noVehicle = PostSigned(
      "/acord/quote",
      "<ACORD><SignonRq><SignonPswd><CustId><CustLoginId>A1</CustLoginId></CustId><CustPswd><Pswd>sample</Pswd>"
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
  EXPECT_EQ(service_->RefusedRequests(), 1);
  auto noQuote = client.Get("/quotes/SMQ-99999");
  ASSERT_TRUE(noQuote);
  EXPECT_EQ(noQuote->status, 404);

  service_->SetAnswerGarbage(true);
  auto garbage = PostSigned("/acord/quote", "<ACORD/>");
  ASSERT_TRUE(garbage);
  EXPECT_EQ(garbage->status, 200);
  EXPECT_EQ(garbage->body.find("<ACORD"), std::string::npos);
}

TEST_F(SampleCarrierService, QuotePagesShowRequestTextEscaped) {
  auto answer = PostSigned(
      "/acord/quote",
      "<ACORD><SignonRq><SignonPswd><CustId><CustLoginId>A1</CustLoginId></CustId><CustPswd><Pswd>sample</Pswd>"
      "</CustPswd></SignonPswd></SignonRq><InsuranceSvcRq><PersAutoPolicyQuoteInqRq><PersAutoLineBusiness>"
      "<PersVeh id=\"V1\"><Manufacturer>&lt;script&gt;x</Manufacturer><ModelYear>2020</ModelYear></PersVeh>"
      "</PersAutoLineBusiness></PersAutoPolicyQuoteInqRq></InsuranceSvcRq></ACORD>");
  ASSERT_TRUE(answer);
  httplib::Client client("127.0.0.1", port_);
  auto page = client.Get("/quotes/SMQ-00001");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("2020 &lt;script&gt;x"), std::string::npos) << page->body;
  EXPECT_EQ(page->body.find("<script>"), std::string::npos);
}

TEST_F(SampleCarrierService, TakesTheIntegrationModesActivityReports) {
  const std::string report = zuv::BuildActivityReport("smpl42", "SAMPLEAMS", "two-way", "4711", "", "");
  EXPECT_EQ(zuv::PostActivityReport(ActivityAddress(), report).find("Logged") != std::string::npos, true);
  const std::string exception =
      zuv::BuildActivityReport("smpl42", "EXCEPTION", "SAMPLEAMS", "two-way", "", "Rater location\r\nnot found");
  zuv::PostActivityReport(ActivityAddress(), exception);
  EXPECT_EQ(service_->ActivityLines(),
            (std::vector<std::string>{
                "QUORIN | Integration Activity | SAMPLEAMS | two-way | 4711 |  | ",
                "QUORIN | Integration Activity | EXCEPTION | SAMPLEAMS | two-way |  | Rater location  not found"}));

  const std::string refused = zuv::PostActivityReport(
      ActivityAddress(), zuv::BuildActivityReport("wrong1", "SAMPLEAMS", "two-way", "", "", ""));
  EXPECT_NE(refused.find("Transfer failed with status 401"), std::string::npos) << refused;
  EXPECT_EQ(service_->ActivityLines().size(), 2u);
}

}  // namespace
}  // namespace e2e
