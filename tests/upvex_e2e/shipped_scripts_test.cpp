// The shipped instruction file's window-free modules against the sample carrier service: the
// sample carrier's ACORD request built from the quote file, signed, posted and answered; the
// page made of the answer; the online rater's round trip; and every way the service can fail.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/utf8.h"
#include "support/answer_encodings.h"
#include "support/script_engine.h"
#include "support/service_fixture.h"

namespace e2e {
namespace {

// Runs the modules of the shipped instruction file in-process against the sample service that
// ServiceFixture runs; engine_ holds the current test's engine.
class ShippedScripts : public ServiceFixture {
 protected:
  // The sample carrier's settings as loaded for a Connect, with the rater's quote file.
  ShippedScriptEngine& SampleCarrier() {
    // The old engine is destroyed before the new one is made; the other way round, its departure
    // would clear the key the new engine set.
    engine_.reset();  // the engine that goes clears the process's signing key
    engine_ = std::make_unique<ShippedScriptEngine>(rater_);
    // GLOBALS is loaded before the sample carrier's settings, as for a Connect.
    engine_->LoadSettings("System/%s", "GLOBALS");
    engine_->LoadSettings("Carriers/%s", "SAMPLE");
    engine_->SetVar("QuoteFile", rater_.DataFile("SampleQuote.xml"));
    return *engine_;
  }

  // Connect of the sample carrier up to the page (what follows only shows it).
  std::string UploadError(ShippedScriptEngine& engine) {
    // The four modules run in this order, each using the variables set by the one before; the
    // first error stops the chain and is returned.
    for (const char* module : {"Carriers/SAMPLE/BuildRequest", "Shared/PostSigned",
                               "Carriers/SAMPLE/ReadAnswer", "Carriers/SAMPLE/BuildPage"}) {
      const std::string error = engine.ErrorOf(module);
      // ErrorOf returns "(no error)" when a module ran through.
      if (error != "(no error)") return error;
    }
    return "(no error)";
  }

  std::unique_ptr<ShippedScriptEngine> engine_;
};

TEST_F(ShippedScripts, SampleCarrierGetsAQuoteAndMakesItsPage) {
  ShippedScriptEngine& engine = SampleCarrier();
  ASSERT_EQ(UploadError(engine), "(no error)");

  // The request must hold values from the shipped settings (login and password) and from the quote
  // file (second vehicle and driver, a birth date, the line of business).
  const std::string request = engine.Var("requestBody");
  EXPECT_NE(request.find("<CustLoginId>HW-0042</CustLoginId>"), std::string::npos) << request;
  EXPECT_NE(request.find("<Pswd>Sample-Pw-42</Pswd>"), std::string::npos);
  EXPECT_NE(request.find("<PersVeh id=\"V2\">"), std::string::npos);
  EXPECT_NE(request.find("<PersDriver id=\"D2\">"), std::string::npos);
  EXPECT_NE(request.find("<BirthDt>2006-09-02</BirthDt>"), std::string::npos);
  EXPECT_NE(request.find("<LOBCd>AUTOP</LOBCd>"), std::string::npos);

  // The first quote from a freshly started service is numbered SMQ-00001.
  EXPECT_EQ(engine.Var("quoteNumber"), "SMQ-00001");
  const std::string page = engine.Var("page");
  for (const char* seen : {"<html>", "Sample Mutual Insurance", "SMQ-00001", "Personal Auto",
                           "2019 Subaru Outback", "2012 Honda Civic", "Annual premium"})
    EXPECT_NE(page.find(seen), std::string::npos) << seen << "\n" << page;
  // The premium as the engine read it must appear on the page character for character.
  EXPECT_NE(page.find(engine.Var("premium")), std::string::npos);

  // The answer's link leads to the carrier's own page of the same quote.
  const std::string carrierPage = Get(engine.Var("quoteUrl"));
  EXPECT_NE(carrierPage.find("Personal auto quote SMQ-00001"), std::string::npos) << carrierPage;
  EXPECT_NE(carrierPage.find(engine.Var("premium")), std::string::npos);
}

// The amounts of a page's rows (td class="amt"), the total's row apart.
struct PageAmounts {
  std::vector<double> rows;
  std::string total;
};
PageAmounts AmountsOf(const std::string& page) {
  PageAmounts amounts;
  // Group 1 matches only on the total's row and group 2 captures the amount text; rows with other
  // markup, such as extra attributes or nested tags, are not matched.
  static const std::regex row(R"re(<tr( class="total")?><td>[^<]*</td><td class="amt">([^<]*)</td></tr>)re");
  for (auto m = std::sregex_iterator(page.begin(), page.end(), row); m != std::sregex_iterator(); ++m) {
    // The total stays text so it can be compared with the premium variable; the other amounts are
    // parsed as numbers to be summed.
    if ((*m)[1].matched)
      amounts.total = (*m)[2];
    else
      amounts.rows.push_back(std::strtod((*m)[2].str().c_str(), nullptr));
  }
  return amounts;
}

TEST_F(ShippedScripts, ThePageListsEveryAmountOfThePremium) {
  // The shipped quote's second driver is young: the premium holds a surcharge for her.
  ShippedScriptEngine& engine = SampleCarrier();
  ASSERT_EQ(UploadError(engine), "(no error)");
  // answerBytes holds the answer's bytes as text; TextToBytes recovers the raw bytes to search in.
  const std::string answer = platform::utf8::TextToBytes(engine.Var("answerBytes"));
  EXPECT_NE(answer.find("<Amt>380.00</Amt>"), std::string::npos) << answer;

  const std::string page = engine.Var("page");
  const PageAmounts amounts = AmountsOf(page);
  // Exactly three amount rows besides the total, one of them the 380.00 surcharge for the second
  // driver.
  ASSERT_EQ(amounts.rows.size(), 3u) << page;
  EXPECT_EQ(amounts.total, engine.Var("premium"));
  double sum = 0;
  for (double amount : amounts.rows) sum += amount;
  // EXPECT_DOUBLE_EQ allows only a few units in the last place, so the rows must add up to the
  // total.
  EXPECT_DOUBLE_EQ(sum, std::strtod(amounts.total.c_str(), nullptr)) << page;
  EXPECT_NE(page.find("<td>Driver surcharge: Zoë Dvořák</td><td class=\"amt\">380.00</td>"), std::string::npos)
      << page;
}

TEST_F(ShippedScripts, NonAsciiNamesReachTheServiceAndThePageAsTheSameCharacters) {
  ShippedScriptEngine& engine = SampleCarrier();
  // Write returns the path of the file it wrote, which becomes the quote file; the names and the
  // model use characters outside ASCII, including an em dash.
  engine.SetVar("QuoteFile", rater_.Write("agency/quote.xml",
                                          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Quote><Applicant>"
                                          "<FirstName>José</FirstName><LastName>Müller</LastName></Applicant>"
                                          "<Vehicles><Vehicle><Year>2018</Year><Make>Citroën</Make><Model>C4 — Picasso</Model>"
                                          "</Vehicle></Vehicles><Drivers><Driver><FirstName>Łukasz</FirstName>"
                                          "<LastName>Wróbel</LastName><BirthDate>2007-01-01</BirthDate></Driver>"
                                          "</Drivers></Quote>\n"));
  ASSERT_EQ(UploadError(engine), "(no error)");
  // The request carries the first name as the same characters.
  EXPECT_NE(engine.Var("requestBody").find("<GivenName>José</GivenName>"), std::string::npos)
      << engine.Var("requestBody");

  // The service read the characters that were sent (its own page is UTF-8).
  const std::string carrierPage = Get(engine.Var("quoteUrl"));
  for (const char* seen : {"Insured: José Müller", "2018 Citroën C4 — Picasso", "Driver surcharge: Łukasz Wróbel"})
    EXPECT_NE(carrierPage.find(seen), std::string::npos) << seen << "\n" << carrierPage;

  // The page names UTF-8 and holds the answer's characters as they are.
  const std::string page = engine.Var("page");
  EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos) << page;
  for (const char* seen : {"Insured: José Müller", "2018 Citroën C4 — Picasso", "Driver surcharge: Łukasz Wróbel"})
    EXPECT_NE(page.find(seen), std::string::npos) << seen << "\n" << page;
}

TEST_F(ShippedScripts, APageLinksOnlyWebAddressesAndQuotesItsAttributesWithDoubleQuotes) {
  struct Case {
    const char* url;
    const char* link;  // the href written; empty: no link at all
  };
  // Each case pairs a URL with the exact href expected. Single quotes stay as they are inside a
  // double-quoted value, while & and " are escaped. An empty URL or any case whose scheme is not
  // http or https gives no link.
  const Case cases[] = {
      {"http://carrier.example/q' onfocus='alert(1)' x='", "href=\"http://carrier.example/q' onfocus='alert(1)' x='\""},
      {"https://carrier.example/q?a=1&b=\" onclick=\"x", "href=\"https://carrier.example/q?a=1&amp;b=&quot; onclick=&quot;x\""},
      {"javascript:alert(document.cookie)", ""},
      {"httpx://carrier.example/q", ""},
      {"data:text/html,<script>alert(1)</script>", ""},
      {"file:///etc/passwd", ""},
      {"", ""},
  };
  ShippedScriptEngine& engine = SampleCarrier();
  ASSERT_EQ(UploadError(engine), "(no error)");
  const std::string answer = platform::utf8::TextToBytes(engine.Var("answerBytes"));
  const std::size_t start = answer.find("<com.samplemutual_QuoteURL>");
  const std::size_t end = answer.find("</com.samplemutual_QuoteURL>");
  ASSERT_NE(end, std::string::npos) << answer;
  for (const Case& c : cases) {
    std::string escaped;
    // Only & and < are escaped, as the answer's XML requires, so ReadAnswer reads back the case's
    // URL unchanged.
    for (char ch : std::string(c.url)) escaped += ch == '&' ? "&amp;" : ch == '<' ? "&lt;" : std::string(1, ch);
    // The answer as the service would send it, read as bytes.
    const std::string changed = answer.substr(0, start) + "<com.samplemutual_QuoteURL>" + escaped + answer.substr(end);
    // BytesToText gives answerBytes the same form it has after a real post.
    engine.SetVar("answerBytes", platform::utf8::BytesToText(changed));
    // Only the reading and page modules run again; the request is not built or posted again.
    ASSERT_EQ(engine.ErrorOf("Carriers/SAMPLE/ReadAnswer"), "(no error)") << c.url;
    ASSERT_EQ(engine.ErrorOf("Carriers/SAMPLE/BuildPage"), "(no error)") << c.url;
    const std::string page = engine.Var("page");
    if (*c.link)
      EXPECT_NE(page.find(std::string("<a ") + c.link + ">"), std::string::npos) << c.url << "\n" << page;
    else
      EXPECT_EQ(page.find("href"), std::string::npos) << c.url << "\n" << page;
    // Every attribute of the page's own markup stands in double quotes.
    const std::string own = *c.link ? page.substr(0, page.find("<a ")) : page;
    EXPECT_EQ(own.find("='"), std::string::npos) << c.url << "\n" << page;
  }
}

// The carrier's answer is read in whatever encoding an XML document may have; anything that
// is no ACORD document, in any encoding, is named so rather than given to the parser.
TEST_F(ShippedScripts, TheAnswerIsReadInEveryEncodingAnXmlDocumentMayHave) {
  ShippedScriptEngine& engine = SampleCarrier();
  // The error of reading the answer and making its page, "(no error)" without one.
  const auto read = [&engine](const std::string& bytes) {
    engine.SetVar("answerBytes", platform::utf8::BytesToText(bytes));
    engine.SetVar("page", "");
    const std::string error = engine.ErrorOf("Carriers/SAMPLE/ReadAnswer");
    return error == "(no error)" ? engine.ErrorOf("Carriers/SAMPLE/BuildPage") : error;
  };
  // EncodedDocument writes the same ACORD answer in each encoding of kDocumentEncodings.
  for (const TDocumentEncoding& e : kDocumentEncodings) {
    SCOPED_TRACE(e.name);
    ASSERT_EQ(read(EncodedDocument(AcordQuoteAnswer(), e)), "(no error)");
    EXPECT_EQ(engine.Var("quoteNumber"), "Q-ÄÖÜ-7");
    EXPECT_EQ(engine.Var("insured"), "José Müller");
    EXPECT_NE(engine.Var("page").find("<td>2019 Citroën C4</td>"), std::string::npos) << engine.Var("page");
  }

  // None of these is an ACORD document, even those that mention ACORD in their text; each must
  // give the same message and leave the page empty.
  const std::pair<const char*, std::string> others[] = {
      {"text", "Service temporarily unavailable"},
      {"an HTML page", "<!DOCTYPE html><html><head><meta charset=utf-8><title>502</title></head>"
                       "<body><p>Bad gateway<br>ACORD quotes resume at noon</body></html>"},
      {"JSON", R"({"error":"ACORD quote service down","code":503})"},
      {"an XML document of another kind", "<?xml version=\"1.0\"?><Fault><Reason>down</Reason></Fault>"},
      {"an HTML page in UTF-16", "\xFF\xFE" + TextIn("<html><body>ACORD service down</body></html>", "UTF-16LE")},
      {"nothing", ""},
  };
  for (const auto& [name, bytes] : others) {
    SCOPED_TRACE(name);
    EXPECT_EQ(read(bytes), "The carrier service's answer is not an ACORD document.");
    EXPECT_EQ(engine.Var("page"), "");
  }
}

TEST_F(ShippedScripts, EachQuoteGetsANumberOfItsOwn) {
  ShippedScriptEngine& engine = SampleCarrier();
  // Two uploads to the same running service; the second is numbered 00002, so the service counts
  // across requests.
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
  // An empty arrange means the service is started and then stopped, so nothing answers on its
  // port.
  const Case cases[] = {
      {"down", {}, "did not complete.\r\nCouldn't connect to server"},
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
    // Each case starts from the shipped options and restarts the service with the changed copy.
    sample::TCarrierServiceOptions options = ShippedOptions();
    if (c.arrange) c.arrange(*this, options);
    RestartService(options);
    if (!c.arrange) service_->Stop();
    // A fresh engine for each case, made after the restart.
    ShippedScriptEngine& engine = SampleCarrier();
    const std::string error = UploadError(engine);
    // Only a part of the message must appear; for "down" the expected part starts at "did not
    // complete." and continues after a CRLF.
    EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
    // After each of these failures the page must stay empty.
    EXPECT_EQ(engine.Var("page"), "") << c.name;
  }
}

TEST_F(ShippedScripts, AQuoteFileThatIsMissingOrBrokenIsNamed) {
  ShippedScriptEngine& engine = SampleCarrier();
  // First a path that does not exist, then a file that stops inside an element; each error names
  // the full path.
  engine.SetVar("QuoteFile", rater_.Path() + "none.xml");
  EXPECT_EQ(engine.ErrorOf("Carriers/SAMPLE/BuildRequest"),
            "The quote file " + rater_.Path() + "none.xml does not exist.");
  engine.SetVar("QuoteFile", rater_.Write("broken.xml", "<Quote><Applicant>"));
  EXPECT_EQ(engine.ErrorOf("Carriers/SAMPLE/BuildRequest"),
            "The quote file " + rater_.Path() + "broken.xml is not well-formed XML.");
}

TEST_F(ShippedScripts, TheOnlineRaterRoundTripWritesTheResultFile) {
  // The request file as the online rater writes it: vendor and flow as parameters and the agency's
  // data in CDATA.
  const std::string requestFile = rater_.Write(
      "agency/DATA_Out.TXT",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<VantoraService><Parameters>"
      "<Parameter>vendorId=SAMPLEAMS</Parameter><Parameter>dataFlow=roundtrip</Parameter>"
      "</Parameters><InputStream><![CDATA[POLICY|DANA WHITFIELD|AUTOP]]></InputStream></VantoraService>\r\n");
  ShippedScriptEngine engine(rater_);
  engine.LoadSettings("Carriers/%s", "FLKSERVICES");
  engine.SetVar("Parameter_action", "vnintegration");
  engine.SetVar("Parameter_file", requestFile);
  // The action "vnintegration" here and "VNINTEGRATION" in the tests below are both accepted.
  ASSERT_EQ(engine.ErrorOf("Carriers/FLKSERVICES/RoundTrip"), "(no error)");

  EXPECT_EQ(engine.Var("roundTripNumber"), "QZT-00001");
  // The result file is written below home_ at drive_c/zuvrate, named after the vendor plus
  // "QZT.dat"; "POLICY|DANA WHITFIELD|AUTOP" is 27 characters, the count the service reports.
  EXPECT_EQ(home_.Read("drive_c/zuvrate/SAMPLEAMSQZT.dat"),
            "QZT|QZT-00001|SAMPLEAMS|ACCEPTED|27 characters received\r\n");
}

// Builds a request file in the form above for any vendor and data.
std::string ServiceRequest(const std::string& vendor, const std::string& data) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<VantoraService><Parameters><Parameter>vendorId=" + vendor +
         "</Parameter><Parameter>dataFlow=roundtrip</Parameter></Parameters><InputStream><![CDATA[" + data +
         "]]></InputStream></VantoraService>\r\n";
}

TEST_F(ShippedScripts, TheRoundTripSendsTheAgencysTextAsItIs) {
  // Each accented letter here takes two bytes in UTF-8, so data.size() counts more bytes than
  // there are characters.
  const std::string data = "POLICY|JOSÉ MÜLLER|ŁÓDŹ|AUTOP";
  ShippedScriptEngine engine(rater_);
  engine.LoadSettings("Carriers/%s", "FLKSERVICES");
  engine.SetVar("Parameter_action", "VNINTEGRATION");
  engine.SetVar("Parameter_file", rater_.Write("agency/DATA_Out.TXT", ServiceRequest("SAMPLEAMS", data)));
  ASSERT_EQ(engine.ErrorOf("Carriers/FLKSERVICES/RoundTrip"), "(no error)");
  // The service counts the UTF-8 bytes it received.
  EXPECT_EQ(home_.Read("drive_c/zuvrate/SAMPLEAMSQZT.dat"),
            "QZT|QZT-00001|SAMPLEAMS|ACCEPTED|" + std::to_string(data.size()) + " characters received\r\n");
}

TEST_F(ShippedScripts, TheRoundTripWritesNoResultFileForAVendorThatIsNoName) {
  ShippedScriptEngine engine(rater_);
  engine.LoadSettings("Carriers/%s", "FLKSERVICES");
  engine.SetVar("Parameter_action", "VNINTEGRATION");
  // Paths, a parent-folder name, both kinds of separator, a drive prefix, a leading dot and the
  // empty name are each refused with the same message.
  for (const char* vendor : {"../../outside/x", "..", "a/b", "a\\b", "c:x", ".hidden", ""}) {
    const std::string file = rater_.Write("agency/DATA_Out.TXT", ServiceRequest(vendor, "POLICY|A|B"));
    engine.SetVar("Parameter_file", file);
    EXPECT_EQ(engine.ErrorOf("Carriers/FLKSERVICES/RoundTrip"),
              "The service request file " + file + " names the vendor " + vendor +
                  ", which is not a vendor name; no result file is written.")
        << vendor;
  }
  // Afterwards neither a file outside the result folder nor the result folder itself may exist.
  EXPECT_FALSE(std::filesystem::exists(home_.Path() + "drive_c/outside")) << "written outside the result folder";
  EXPECT_FALSE(std::filesystem::exists(home_.Path() + "drive_c/zuvrate")) << "nothing is written for them";
  // Nothing reached the service: the next request is its first.
  engine.SetVar("Parameter_file", rater_.Write("agency/DATA_Out.TXT", ServiceRequest("SAMPLE-AMS_2", "P|A")));
  ASSERT_EQ(engine.ErrorOf("Carriers/FLKSERVICES/RoundTrip"), "(no error)");
  EXPECT_EQ(engine.Var("roundTripNumber"), "QZT-00001");
  EXPECT_TRUE(std::filesystem::exists(home_.Path() + "drive_c/zuvrate/SAMPLE-AMS_2QZT.dat"));
}

TEST_F(ShippedScripts, TheResultFileAppearsWholeUnderItsName) {
  const std::string folder = home_.Path() + "drive_c/zuvrate";
  std::filesystem::create_directories(folder);
  home_.Write("drive_c/zuvrate/SAMPLEAMSQZT.dat", "an old result\r\n");
  // Watch the folder: the result file's name may only appear by a rename, never be created
  // or written under that name.
  const int watch = inotify_init1(IN_NONBLOCK);
  ASSERT_GE(watch, 0);
  // Watches creations, writes and renames into the folder.
  ASSERT_GE(inotify_add_watch(watch, folder.c_str(), IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO), 0);

  ShippedScriptEngine engine(rater_);
  engine.LoadSettings("Carriers/%s", "FLKSERVICES");
  engine.SetVar("Parameter_action", "VNINTEGRATION");
  engine.SetVar("Parameter_file", rater_.Write("agency/DATA_Out.TXT", ServiceRequest("SAMPLEAMS", "P|A")));
  ASSERT_EQ(engine.ErrorOf("Carriers/FLKSERVICES/RoundTrip"), "(no error)");

  std::vector<std::string> seen;
  alignas(inotify_event) char buffer[8192];
  // Each read returns several events of varying length, each a fixed header followed by len bytes
  // of name.
  for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;)
    for (char* p = buffer; p < buffer + n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(p);
      // Only events that name the result file count: a rename into place counts as "moved in" and
      // any other event as "written".
      if (event->len > 0 && std::string(event->name) == "SAMPLEAMSQZT.dat")
        seen.push_back(event->mask & IN_MOVED_TO ? "moved in" : "written");
      p += sizeof(inotify_event) + event->len;
    }
  close(watch);
  // Exactly one event: the new file renamed into place over the old result.
  EXPECT_EQ(seen, std::vector<std::string>{"moved in"});
  EXPECT_EQ(home_.Read("drive_c/zuvrate/SAMPLEAMSQZT.dat"), "QZT|QZT-00001|SAMPLEAMS|ACCEPTED|3 characters received\r\n");
  std::vector<std::string> files;
  // Only the result file remains, so no file written under another name was left behind.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) files.push_back(entry.path().filename());
  EXPECT_EQ(files, std::vector<std::string>{"SAMPLEAMSQZT.dat"}) << "no part file is left";
}

// The online rater's answer too is read in whatever encoding an XML document may have.
TEST_F(ShippedScripts, TheOnlineRatersAnswerIsReadInEveryEncodingAnXmlDocumentMayHave) {
  ShippedScriptEngine engine(rater_);
  engine.LoadSettings("Carriers/%s", "FLKSERVICES");
  // Only ReadAnswer runs here, with the answer bytes set directly; vendor gives the result file's
  // name.
  engine.SetVar("vendor", "SAMPLEAMS");
  const std::string line = "QZT|QZT-00007|SAMPLEAMS|José Müller";
  const std::string answer = "<VantoraServiceRs><Status><StatusCd>0</StatusCd></Status><QuoteNumber>QZT-00007"
                             "</QuoteNumber><ResultLine>" + line + "</ResultLine></VantoraServiceRs>\n";
  for (const TDocumentEncoding& e : kDocumentEncodings) {
    SCOPED_TRACE(e.name);
    // The result folder is removed before each encoding, so the file read afterwards is the one
    // this pass wrote.
    std::filesystem::remove_all(home_.Path() + "drive_c/zuvrate");
    engine.SetVar("answerBytes", platform::utf8::BytesToText(EncodedDocument(answer, e)));
    ASSERT_EQ(engine.ErrorOf("Carriers/FLKSERVICES/ReadAnswer"), "(no error)");
    EXPECT_EQ(engine.Var("roundTripNumber"), "QZT-00007");
    // The result file is text in the ANSI code page.
    EXPECT_EQ(home_.Read("drive_c/zuvrate/SAMPLEAMSQZT.dat"), platform::Utf8ToAnsi(line) + "\r\n");
  }
  std::filesystem::remove_all(home_.Path() + "drive_c/zuvrate");
  // JSON is not a service response: the error says so and no result file is written.
  engine.SetVar("answerBytes", R"({"status":0,"resultLine":"QZT|1"})");
  EXPECT_EQ(engine.ErrorOf("Carriers/FLKSERVICES/ReadAnswer"),
            "The online rater service's answer is not a service response.");
  EXPECT_FALSE(std::filesystem::exists(home_.Path() + "drive_c/zuvrate/SAMPLEAMSQZT.dat"));
}

TEST_F(ShippedScripts, TheRoundTripRefusesWhatIsNoServiceRequest) {
  ShippedScriptEngine engine(rater_);
  engine.LoadSettings("Carriers/%s", "FLKSERVICES");
  // Without Parameter_action the round trip refuses to run; after that, a missing file and a file
  // with no vendor parameter are each named.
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
  // Dispatch runs the operation named by APPVAR_Operation; an unknown carrier and an unknown
  // operation each get a message of their own.
  engine.SetVar("APPVAR_Operation", "APPVAR_UpvexConnect");
  engine.SetVar("APPVAR_CarrierID", "ACME");
  EXPECT_EQ(engine.ErrorOf("Dispatch"), "Carrier ACME has no upload in this installation.");
  engine.SetVar("APPVAR_Operation", "APPVAR_Unheard");
  EXPECT_EQ(engine.ErrorOf("Dispatch"), "This instruction file has no operation APPVAR_Unheard.");
}

}  // namespace
}  // namespace e2e
