// The shipped quote page in the window as it opens: an upload of the shipped quote against
// the sample carrier service, the window at its own size. The page fits the response browser
// (measured by a script in the page itself), and the settings grid and the support page show
// the new quote's number without a reload.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QUrl>
#include <filesystem>
#include <regex>

#include "carrier_service.h"
#include "rater_settings.h"
#include "toolkit/control.h"
#include "upvex/gui/main_window.h"
#include "upvex_fixture.h"

namespace zuv {
namespace {

namespace fs = std::filesystem;
using upvextest::GridRows;
using upvextest::ReadText;
using upvextest::UpvexFixture;

// Appended to the page: once it has loaded, it writes where the premium's row ends, the
// browser's viewport and the page's scroll size (measured before the line is added).
constexpr const char* kMeasure =
    "<script>window.addEventListener('load', function () {"
    " var total = document.querySelector('tr.total');"
    " var box = total ? total.getBoundingClientRect() : {bottom: -1, right: -1};"
    " var root = document.documentElement;"
    " var line = document.createElement('pre');"
    " line.textContent = 'MEASURED ' + Math.ceil(box.bottom) + ' ' + Math.ceil(box.right) + ' ' +"
    "   window.innerHeight + ' ' + window.innerWidth + ' ' + root.scrollHeight + ' ' + root.scrollWidth;"
    " document.body.appendChild(line);"
    "});</script>";

struct PageMeasure {
  int premiumBottom = -1, premiumRight = -1;
  int viewHeight = 0, viewWidth = 0;
  int scrollHeight = 0, scrollWidth = 0;
};

class QuotePageFit : public UpvexFixture {
 protected:
  QuotePageFit() {
    fs::remove_all(rater_.Path("DATA"));
    fs::copy(upvextest::ShippedDataFolder(), rater_.Path("Data"), fs::copy_options::recursive);
  }

  // What the window shows once the upload at start is done and the window waits.
  struct Seen {
    int width = 0, height = 0;
    std::string status;
    std::string measured;
    std::vector<std::string> grid;
    std::string support;
  };

  // The response page shown again with kMeasure appended, in the same browser; its text.
  std::string MeasureThePage(TfrmMain& window) {
    const std::string pageFile = QUrl(QString::fromStdString(window.wbResponse->LocationURL())).toLocalFile().toStdString();
    std::string page = ReadText(pageFile);
    const std::size_t end = page.rfind("</body>");
    if (pageFile.empty() || end == std::string::npos) return "no page file: " + pageFile;
    page.insert(end, kMeasure);
    window.wbResponse->Navigate(temp_.Write("measured.htm", page));
    std::string text;
    upvextest::WaitUntil([&] {
      if (window.wbResponse->Busy()) return false;
      text = window.wbResponse->PageText();
      return text.find("MEASURED") != std::string::npos;
    });
    return text;
  }

  Seen UploadAtStart() {
    Seen seen;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* window = dynamic_cast<TfrmMain*>(tk::ControlOfWidget(widget));
        if (!window || !window->Modal() || !window->Visible()) continue;
        timer.stop();
        seen.width = window->Width();
        seen.height = window->Height();
        seen.status = window->lblStatus->Caption();
        upvextest::WaitUntil([window] { return !window->wbResponse->Busy() && !window->wbSupport->Busy(); });
        seen.grid = GridRows(*window);
        if (window->wbSupport->EngineStarted()) seen.support = window->wbSupport->PageText();
        if (window->wbResponse->EngineStarted()) seen.measured = MeasureThePage(*window);
        window->Close();
        return;
      }
    });
    timer.start(20);
    EXPECT_EQ(RunProgram("Upvex.exe", {"carrierid=SAMPLE", "autoconnect=1"}), 0);
    return seen;
  }

  static PageMeasure Parse(const std::string& text) {
    PageMeasure m;
    std::smatch match;
    static const std::regex line(R"(MEASURED (-?\d+) (-?\d+) (\d+) (\d+) (\d+) (\d+))");
    if (std::regex_search(text, match, line)) {
      m.premiumBottom = std::stoi(match[1]);
      m.premiumRight = std::stoi(match[2]);
      m.viewHeight = std::stoi(match[3]);
      m.viewWidth = std::stoi(match[4]);
      m.scrollHeight = std::stoi(match[5]);
      m.scrollWidth = std::stoi(match[6]);
    }
    return m;
  }
};

TEST_F(QuotePageFit, TheQuoteFitsTheWindowAndItsNumberIsShownEverywhere) {
  sample::TCarrierServiceOptions options;
  options.signingKey = sample::ReadRaterSigningKey(rater_.Path());
  sample::TCarrierService service(options);
  rater_.Write("Data/Upvexa.xml",
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZUVSettings><Carriers><SAMPLE><ServiceHost>127.0.0.1:" +
                   std::to_string(service.Start(0)) + "</ServiceHost></SAMPLE></Carriers></ZUVSettings>\n");

  const Seen seen = UploadAtStart();
  EXPECT_TRUE(Messages().empty()) << Messages().front();
  EXPECT_EQ(seen.status, "Quote SMQ-00001 received.");
  EXPECT_EQ(seen.width, 500);
  EXPECT_EQ(seen.height, 380);

  // The whole quote, its premium included, is in view without scrolling.
  const PageMeasure m = Parse(seen.measured);
  ASSERT_GT(m.viewHeight, 100) << seen.measured;
  EXPECT_GT(m.premiumBottom, 0) << seen.measured;
  EXPECT_LE(m.premiumBottom, m.viewHeight) << "the premium's row is cut off\n" << seen.measured;
  EXPECT_LE(m.premiumRight, m.viewWidth) << seen.measured;
  EXPECT_LE(m.scrollHeight, m.viewHeight) << "the page scrolls\n" << seen.measured;
  EXPECT_LE(m.scrollWidth, m.viewWidth) << "the page scrolls sideways\n" << seen.measured;

  // The quote's number is in the settings grid and on the support page at once.
  EXPECT_NE(std::find(seen.grid.begin(), seen.grid.end(), "Last quote=SMQ-00001"), seen.grid.end())
      << ::testing::PrintToString(seen.grid);
  EXPECT_NE(seen.support.find("last quote SMQ-00001."), std::string::npos) << seen.support;
}

}  // namespace
}  // namespace zuv
