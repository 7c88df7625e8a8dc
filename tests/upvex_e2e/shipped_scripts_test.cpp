// The shipped instruction file's window-free modules against the sample carrier service: the
// sample carrier's ACORD request built from the quote file, signed, posted and answered; the
// page made of the answer; the online rater's round trip; and every way the service can fail.
#include <gtest/gtest.h>

#include <string>

#include "support/script_engine.h"
#include "support/service_fixture.h"

namespace e2e {
namespace {

class ShippedScripts : public ServiceFixture {
 protected:
  // The sample carrier's settings as loaded for a Connect, with the rater's quote file.
  ShippedScriptEngine& SampleCarrier() {
    engine_.reset();  // the engine that goes clears the process's signing key
    engine_ = std::make_unique<ShippedScriptEngine>(rater_);
    engine_->LoadSettings("System/%s", "GLOBALS");
    engine_->LoadSettings("Carriers/%s", "SAMPLE");
    engine_->SetVar("QuoteFile", rater_.DataFile("SampleQuote.xml"));
    return *engine_;
  }

  // Connect of the sample carrier up to the page (what follows only shows it).
  std::string UploadError(ShippedScriptEngine& engine) {
    for (const char* module : {"Carriers/SAMPLE/BuildRequest", "Shared/PostSigned",
                               "Carriers/SAMPLE/ReadAnswer", "Carriers/SAMPLE/BuildPage"}) {
      const std::string error = engine.ErrorOf(module);
      if (error != "(no error)") return error;
    }
    return "(no error)";
  }

  std::unique_ptr<ShippedScriptEngine> engine_;
};

TEST_F(ShippedScripts, SampleCarrierGetsAQuoteAndMakesItsPage) {
  ShippedScriptEngine& engine = SampleCarrier();
  ASSERT_EQ(UploadError(engine), "(no error)");

  const std::string request = engine.Var("requestBody");
  EXPECT_NE(request.find("<CustLoginId>HW-0042</CustLoginId>"), std::string::npos) << request;
  EXPECT_NE(request.find("<Pswd>sample</Pswd>"), std::string::npos);
  EXPECT_NE(request.find("<PersVeh id=\"V2\">"), std::string::npos);
  EXPECT_NE(request.find("<PersDriver id=\"D2\">"), std::string::npos);
  EXPECT_NE(request.find("<BirthDt>2006-09-02</BirthDt>"), std::string::npos);
  EXPECT_NE(request.find("<LOBCd>AUTOP</LOBCd>"), std::string::npos);

  EXPECT_EQ(engine.Var("quoteNumber"), "SMQ-00001");
  const std::string page = engine.Var("page");
  for (const char* seen : {"<html>", "Sample Mutual Insurance", "SMQ-00001", "Personal Auto",
                           "2019 Subaru Outback", "2012 Honda Civic", "Annual premium"})
    EXPECT_NE(page.find(seen), std::string::npos) << seen << "\n" << page;
  EXPECT_NE(page.find(engine.Var("premium")), std::string::npos);

  // The answer's link leads to the carrier's own page of the same quote.
  const std::string carrierPage = Get(engine.Var("quoteUrl"));
  EXPECT_NE(carrierPage.find("Personal auto quote SMQ-00001"), std::string::npos) << carrierPage;
  EXPECT_NE(carrierPage.find(engine.Var("premium")), std::string::npos);
}

TEST_F(ShippedScripts, EachQuoteGetsANumberOfItsOwn) {
  ShippedScriptEngine& engine = SampleCarrier();
  ASSERT_EQ(UploadError(engine), "(no error)");
  ASSERT_EQ(UploadError(engine), "(no error)");
  EXPECT_EQ(engine.Var("quoteNumber"), "SMQ-00002");
}

TEST_F(ShippedScripts, AServiceThatFailsEndsTheUploadWithItsReason) {
  struct Case {
    const char* name;
    std::function<void(ServiceFixture&, sample::TCarrierServiceOptions&)> arrange;
    const char* message;
  };
  const Case cases[] = {
      {"down", {}, "could not be reached"},
      {"other key",
       [](ServiceFixture&, sample::TCarrierServiceOptions& o) { o.signingKey = std::string(32, 'a'); },
       "The carrier service refused the request's signature: The request's signature does not match"},
      {"garbage", [](ServiceFixture&, sample::TCarrierServiceOptions& o) { o.answerGarbage = true; },
       "The carrier service's answer is not an ACORD document."},
      {"sign-on refused",
       [](ServiceFixture&, sample::TCarrierServiceOptions& o) { o.agencyPassword = "another"; },
       "The carrier refused the agency's sign-on: The agency's sign-on was refused"},
  };
  for (const Case& c : cases) {
    sample::TCarrierServiceOptions options = ShippedOptions();
    if (c.arrange) c.arrange(*this, options);
    RestartService(options);
    if (!c.arrange) service_->Stop();
    ShippedScriptEngine& engine = SampleCarrier();
    const std::string error = UploadError(engine);
    EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
    EXPECT_EQ(engine.Var("page"), "") << c.name;
  }
}

TEST_F(ShippedScripts, AQuoteFileThatIsMissingOrBrokenIsNamed) {
  ShippedScriptEngine& engine = SampleCarrier();
  engine.SetVar("QuoteFile", rater_.Path() + "none.xml");
  EXPECT_EQ(engine.ErrorOf("Carriers/SAMPLE/BuildRequest"),
            "The quote file " + rater_.Path() + "none.xml does not exist.");
  engine.SetVar("QuoteFile", rater_.Write("broken.xml", "<Quote><Applicant>"));
  EXPECT_EQ(engine.ErrorOf("Carriers/SAMPLE/BuildRequest"),
            "The quote file " + rater_.Path() + "broken.xml is not well-formed XML.");
}

TEST_F(ShippedScripts, TheOnlineRaterRoundTripWritesTheResultFile) {
  const std::string requestFile = rater_.Write(
      "agency/DATA_Out.TXT",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<VantoraService><Parameters>"
      "<Parameter>vendorId=SAMPLEAMS</Parameter><Parameter>dataFlow=roundtrip</Parameter>"
      "</Parameters><InputStream><![CDATA[POLICY|DANA WHITFIELD|AUTOP]]></InputStream></VantoraService>\r\n");
  ShippedScriptEngine engine(rater_);
  engine.LoadSettings("Carriers/%s", "FLKSERVICES");
  engine.SetVar("Parameter_action", "vnintegration");
  engine.SetVar("Parameter_file", requestFile);
  ASSERT_EQ(engine.ErrorOf("Carriers/FLKSERVICES/RoundTrip"), "(no error)");

  EXPECT_EQ(engine.Var("roundTripNumber"), "QZT-00001");
  EXPECT_EQ(home_.Read("drive_c/zuvrate/SAMPLEAMSQZT.dat"),
            "QZT|QZT-00001|SAMPLEAMS|ACCEPTED|27 characters received\r\n");
}

TEST_F(ShippedScripts, TheRoundTripRefusesWhatIsNoServiceRequest) {
  ShippedScriptEngine engine(rater_);
  engine.LoadSettings("Carriers/%s", "FLKSERVICES");
  EXPECT_NE(engine.ErrorOf("Carriers/FLKSERVICES/RoundTrip").find("only for an online-rater request"),
            std::string::npos);
  engine.SetVar("Parameter_action", "VNINTEGRATION");
  engine.SetVar("Parameter_file", rater_.Path() + "gone_Out.TXT");
  EXPECT_EQ(engine.ErrorOf("Carriers/FLKSERVICES/RoundTrip"),
            "The service request file " + rater_.Path() + "gone_Out.TXT does not exist.");
  engine.SetVar("Parameter_file", rater_.Write("x_Out.TXT", "<VantoraService><Parameters/></VantoraService>"));
  EXPECT_EQ(engine.ErrorOf("Carriers/FLKSERVICES/RoundTrip"),
            "The service request file " + rater_.Path() + "x_Out.TXT names no vendor.");
}

TEST_F(ShippedScripts, RequestsTheFileDoesNotKnowGetAClearMessage) {
  ShippedScriptEngine engine(rater_);
  engine.SetVar("APPVAR_Operation", "APPVAR_UpvexConnect");
  engine.SetVar("APPVAR_CarrierID", "ACME");
  EXPECT_EQ(engine.ErrorOf("Dispatch"), "Carrier ACME has no upload in this installation.");
  engine.SetVar("APPVAR_Operation", "APPVAR_Unheard");
  EXPECT_EQ(engine.ErrorOf("Dispatch"), "This instruction file has no operation APPVAR_Unheard.");
}

}  // namespace
}  // namespace e2e
