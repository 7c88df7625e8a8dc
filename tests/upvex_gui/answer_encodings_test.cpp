// Carriers answer in the encoding they choose. Whole uploads of the program with the shipped
// Data folder against carriers on 127.0.0.1: the same ACORD quote answered in UTF-8 (with and
// without a declaration), ISO-8859-1, ISO-8859-15 and Windows-1252 shows the same characters
// on the rendered page, and the online rater's answer gives the same result file; the sample
// carrier service's own answer shows the shipped quote's names.
#include <gtest/gtest.h>
#include <httplib.h>

#include <QApplication>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "carrier_service.h"
#include "support/fixed_answer_carrier.h"
#include "support/text_in.h"
#include "platform/codepage.h"
#include "rater_settings.h"
#include "toolkit/control.h"
#include "upvex/gui/main_window.h"
#include "upvex_fixture.h"

namespace zuv {
namespace {

namespace fs = std::filesystem;
using upvextest::UpvexFixture;

using testsupport::FixedAnswerCarrier;
using testsupport::TextIn;

// The sample carrier's quote answer, as text; `model` is the one vehicle's model.
std::string QuoteAnswer(const std::string& declaration, const std::string& model) {
  return declaration +
         "<ACORD><SignonRs><Status><StatusCd>0</StatusCd></Status></SignonRs><InsuranceSvcRs>"
         "<PersAutoPolicyQuoteInqRs><MsgStatus><MsgStatusCd>Success</MsgStatusCd></MsgStatus>"
         "<InsuredOrPrincipal><GeneralPartyInfo><NameInfo><PersonName><GivenName>José</GivenName>"
         "<Surname>Müller</Surname></PersonName></NameInfo></GeneralPartyInfo></InsuredOrPrincipal>"
         "<PersPolicy><QuoteInfo><CompanysQuoteNumber>Q-ÄÖÜ-7</CompanysQuoteNumber></QuoteInfo>"
         "<ContractTerm><EffectiveDt>2027-01-01</EffectiveDt></ContractTerm>"
         "<CurrentTermAmt><Amt>1234.50</Amt></CurrentTermAmt></PersPolicy>"
         "<PersAutoLineBusiness><PersVeh id=\"V1\"><ModelYear>2019</ModelYear><Manufacturer>Citroën</Manufacturer>"
         "<Model>" + model + "</Model><FullTermAmt><Amt>1000.00</Amt></FullTermAmt></PersVeh>"
         "<PersDriver id=\"D1\"><GeneralPartyInfo><NameInfo><PersonName><GivenName>Zoë</GivenName>"
         "<Surname>Brontë</Surname></PersonName></NameInfo></GeneralPartyInfo><CreditOrSurcharge><NumericValue>"
         "<FormatCurrencyAmt><Amt>234.50</Amt></FormatCurrencyAmt></NumericValue></CreditOrSurcharge></PersDriver>"
         "</PersAutoLineBusiness></PersAutoPolicyQuoteInqRs></InsuranceSvcRs></ACORD>\n";
}

// One way a carrier may encode its answer.
struct AnswerEncoding {
  const char* name;
  const char* charset;      // for the converter and the content type
  const char* declaration;  // the XML declaration's encoding; empty: no declaration
  bool holdsEuro;           // whether the charset holds "€"
};

const AnswerEncoding kEncodings[] = {
    {"UTF-8, declared", "UTF-8", "UTF-8", true},
    {"UTF-8, no declaration", "UTF-8", "", true},
    {"ISO-8859-1", "ISO-8859-1", "ISO-8859-1", false},
    {"ISO-8859-15", "ISO-8859-15", "ISO-8859-15", true},
    {"Windows-1252", "WINDOWS-1252", "windows-1252", true},
};

std::string XmlDeclarationOf(const AnswerEncoding& e) {
  return *e.declaration ? std::string("<?xml version=\"1.0\" encoding=\"") + e.declaration + "\"?>\n" : std::string();
}

std::string AnswerContentType(const AnswerEncoding& e) { return std::string("text/xml; charset=") + e.charset; }

class AnswerEncodings : public UpvexFixture {
 protected:
  AnswerEncodings() {
    fs::remove_all(rater_.Path("DATA"));
    fs::copy(upvextest::ShippedDataFolder(), rater_.Path("Data"), fs::copy_options::recursive);
  }

  // Both carriers of the shipped settings send to 127.0.0.1:port.
  void UseCarrierAt(int port) {
    const std::string host = "127.0.0.1:" + std::to_string(port);
    rater_.Write("Data/Upvexa.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZUVSettings><Carriers><SAMPLE><ServiceHost>" +
                                        host + "</ServiceHost></SAMPLE><FLKSERVICES><ServiceHost>" + host +
                                        "</ServiceHost></FLKSERVICES></Carriers></ZUVSettings>\n");
  }

  // Runs Upvex.exe with the arguments. Once its window waits (after a Connect at start, or
  // after a silent run failed), its status line and the rendered response page's text are
  // kept and the window is closed.
  int Run(const std::vector<std::string>& arguments) {
    status_.clear();
    page_.clear();
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [this, &timer] {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* window = dynamic_cast<TfrmMain*>(tk::ControlOfWidget(widget));
        if (!window || !window->Modal() || !window->Visible()) continue;
        timer.stop();
        status_ = window->lblStatus->Caption();
        upvextest::WaitUntil([window] { return !window->wbResponse->Busy(); });
        if (window->wbResponse->EngineStarted()) page_ = window->wbResponse->PageText();
        window->Close();
        return;
      }
    });
    timer.start(20);
    return RunProgram("Upvex.exe", arguments);
  }

  // The sample carrier's upload at start, the window then shown: the text of its page.
  std::string UploadAndReadThePage() {
    EXPECT_EQ(Run({"carrierid=SAMPLE", "autoconnect=1"}), 0);
    return page_;
  }

  std::string status_;
  std::string page_;
};

TEST_F(AnswerEncodings, EveryEncodingOfTheQuoteShowsTheSameCharactersOnThePage) {
  FixedAnswerCarrier carrier;
  UseCarrierAt(carrier.Port());
  for (const AnswerEncoding& e : kEncodings) {
    SCOPED_TRACE(e.name);
    dialogs_->messages.clear();
    const std::string model = e.holdsEuro ? "C4 € Edition" : "C4 Edition";
    const std::string body = TextIn(QuoteAnswer(XmlDeclarationOf(e), model), e.charset);
    if (std::string(e.charset) == "WINDOWS-1252") {
      ASSERT_NE(body.find('\x80'), std::string::npos);
    }
    carrier.Answer(body, AnswerContentType(e));

    const std::string page = UploadAndReadThePage();
    EXPECT_TRUE(Messages().empty()) << Messages().front();
    EXPECT_EQ(status_, "Quote Q-ÄÖÜ-7 received.");
    for (const std::string& seen : {std::string("Quote Q-ÄÖÜ-7 received."), std::string("Insured: José Müller"),
                                    "2019 Citroën " + model, std::string("Driver surcharge: Zoë Brontë"),
                                    std::string("1234.50")})
      EXPECT_NE(page.find(seen), std::string::npos) << seen << "\n" << page;
  }
}

// The service request file of the online rater's round trip, for the vendor SAMPLEAMS.
std::string ServiceRequestFile(const std::string& data) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<VantoraService><Parameters><Parameter>vendorId=SAMPLEAMS"
         "</Parameter><Parameter>dataFlow=roundtrip</Parameter></Parameters><InputStream><![CDATA[" +
         data + "]]></InputStream></VantoraService>\r\n";
}

TEST_F(AnswerEncodings, EveryEncodingOfTheOnlineRatersAnswerWritesTheSameResultFile) {
  FixedAnswerCarrier carrier;
  UseCarrierAt(carrier.Port());
  testsupport::TempDir driveC;
  testsupport::ScopedEnv drive("ZUV_DRIVE_C", driveC.Path().c_str());
  const std::string request = temp_.Write("agency/DATA_Out.TXT", ServiceRequestFile("POLICY|JOSÉ MÜLLER"));
  for (const AnswerEncoding& e : kEncodings) {
    SCOPED_TRACE(e.name);
    dialogs_->messages.clear();
    fs::remove_all(driveC.Path("zuvrate"));
    const std::string line = std::string("QZT|QZT-00001|SAMPLEAMS|José Müller") + (e.holdsEuro ? " €" : "");
    const std::string answer = XmlDeclarationOf(e) +
                               "<VantoraServiceRs><Status><StatusCd>0</StatusCd></Status>"
                               "<QuoteNumber>QZT-00001</QuoteNumber><ResultLine>" +
                               line + "</ResultLine></VantoraServiceRs>\n";
    carrier.Answer(TextIn(answer, e.charset), AnswerContentType(e));

    EXPECT_EQ(Run({"carrierid=FLKSERVICES", "action=VNINTEGRATION", "file=" + request, "silent=1"}), 0);
    EXPECT_TRUE(Messages().empty()) << Messages().front();
    EXPECT_EQ(status_, "") << "the window is shown only when the round trip fails";
    // The result file is text in the ANSI code page, where "€" is the byte 0x80.
    EXPECT_EQ(driveC.Read("zuvrate/SAMPLEAMSQZT.dat"), platform::Utf8ToAnsi(line) + "\r\n");
  }
}

// What the main job does: the shipped quote against the sample carrier service.
TEST_F(AnswerEncodings, TheSampleServicesAnswerShowsTheShippedQuotesNames) {
  sample::TCarrierServiceOptions options;
  options.signingKey = sample::ReadRaterSigningKey(rater_.Path());
  sample::TCarrierService service(options);
  UseCarrierAt(service.Start(0));
  const std::string page = UploadAndReadThePage();
  EXPECT_TRUE(Messages().empty()) << Messages().front();
  for (const char* seen : {"Quote SMQ-00001 received.", "Insured: José Müller", "Driver surcharge: Zoë Dvořák"})
    EXPECT_NE(page.find(seen), std::string::npos) << seen << "\n" << page;
}

}  // namespace
}  // namespace zuv
