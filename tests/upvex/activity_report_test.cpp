/*
 * Tests how activity reports are built, how the service settings are read from layer files, and
 * how reports are posted to a local httplib server running on its own thread. BuildLogEntry makes
 * the inner XML entry. BuildActivityReport wraps that entry, escaped, in an InputStream after a
 * signon. PostActivityReport sends the report and writes the outcome to the global logger, which
 * the fixture sets up and frees around each test. ReportException and ReportOneWayExport build and
 * post in one call; the second takes its vendor from the process command line, which the fixture
 * saves and restores.
 */
#include "upvex/activity_report.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "engine/http_client.h"
#include "foundation/logger.h"
#include "foundation/scrambler.h"
#include "foundation/settings.h"
#include "foundation/xml_document.h"
#include "platform/command_line.h"
#include "platform/codepage.h"
#include "support/endless_answer.h"
#include "support/quiet_global_logger.h"
#include "support/temp_dir.h"
#include "support/trickling_answer.h"

namespace zuv {
namespace {

using testsupport::TempDir;

// Every report here carries this password; ExpectNoPasswordInLog checks that no log line ever
// contains it.
constexpr const char* kPassword = "k7m2q9";

// The text of the element at path in a document text; "(missing)" when it is not there.
std::string Field(const std::string& xml, std::string_view path) {
  TzuvXMLDocument doc;
  doc.StringToDOM(xml);
  // Returns "(missing)" rather than an empty string, so an element that is left out can be told
  // apart from one with empty text.
  return doc.PathExists(path) ? doc.ReadField(path) : "(missing)";
}

TEST(ActivityReportTest, LogEntryOfATwoWayRunIsExact) {
  // The layout is exact: CRLF line ends, tab indents, a fixed Source, and no element for the empty
  // Data4 or the empty detail.
  EXPECT_EQ(BuildLogEntry("Integration Activity", "VENDORA", "two-way", "4711", "", ""),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><UniversalLogger>\r\n"
            "\t<LogEntry>\r\n\t\t<Source>QUORIN</Source>\r\n"
            "\t\t<Message>Integration Activity</Message>\r\n\t\t<Data1>VENDORA</Data1>\r\n"
            "\t\t<Data2>two-way</Data2>\r\n\t\t<Data3>4711</Data3>\r\n\t</LogEntry>\r\n"
            "</UniversalLogger>");
}

TEST(ActivityReportTest, EmptyDataTextsAreLeftOut) {
  struct Case {
    const char* d1;
    const char* d2;
    const char* d3;
    const char* d4;
    // Digits of the Data elements that should appear: "13" means Data1 and Data3 are present and
    // Data2 and Data4 are left out.
    const char* present;  // "1234" for Data1 to Data4
  };
  const Case cases[] = {
      {"VENDORA", "two-way", "", "", "12"},
      {"EXCEPTION", "", "one-way", "", "13"},
      {"", "one-way", "4711", "", "23"},
      {"EXCEPTION", "VENDORA", "two-way", "4711", "1234"},
  };
  for (const Case& c : cases) {
    const std::string entry = BuildLogEntry("Integration Activity", c.d1, c.d2, c.d3, c.d4, "");
    const char* data[] = {c.d1, c.d2, c.d3, c.d4};
    for (int i = 0; i < 4; ++i) {
      const std::string path = "/UniversalLogger/LogEntry/Data" + std::to_string(i + 1);
      // Digit i+1 decides. In the second case, i=1 looks for '2' in "13", finds none, and expects
      // "(missing)".
      const bool present = std::string(c.present).find(char('1' + i)) != std::string::npos;
      EXPECT_EQ(Field(entry, path), present ? std::string(data[i]) : "(missing)") << path;
    }
    EXPECT_EQ(Field(entry, "/UniversalLogger/LogEntry/Source"), "QUORIN");
    // The detail argument is always empty here, so DataDetail never appears.
    EXPECT_EQ(Field(entry, "/UniversalLogger/LogEntry/DataDetail"), "(missing)");
  }
}

TEST(ActivityReportTest, ReportWrapsTheSignonAndTheEscapedLogEntry) {
  const std::string report =
      BuildActivityReport(kPassword, "EXCEPTION", "", "two-way", "4711", "Access <denied> & gone");
  const std::string entry =
      BuildLogEntry("Integration Activity", "EXCEPTION", "", "two-way", "4711", "Access <denied> & gone");
  // Inside the entry, the detail sits unchanged in CDATA. In the report, the whole entry is
  // escaped text (&lt;), and Field decodes it back so it equals the entry exactly.
  EXPECT_NE(entry.find("<DataDetail><![CDATA[Access <denied> & gone]]></DataDetail>"),
            std::string::npos)
      << entry;
  // The user name is fixed as logger; the password is the one passed in.
  EXPECT_EQ(Field(report, "/HarweltSoftware/Ferrolink/Vantora/Signon/Username"), "logger");
  EXPECT_EQ(Field(report, "/HarweltSoftware/Ferrolink/Vantora/Signon/Pwd"), kPassword);
  EXPECT_EQ(Field(report, "/HarweltSoftware/Ferrolink/Vantora/InputStream"), entry);
  EXPECT_NE(report.find("<InputStream>&lt;?xml version=\"1.0\" encoding=\"UTF-8\"?&gt;"),
            std::string::npos)
      << report;
  // Signon comes before InputStream.
  EXPECT_LT(report.find("<Signon>"), report.find("<InputStream>"));
}

// Reads the service settings from real layer files.
TEST(ActivityReportTest, ServiceSettings) {
  struct Case {
    const char* defaults;
    const char* address;
  };
  // ActivityHost alone gives an https address built from the host and a fixed path. ActivityURI
  // replaces that address whole. With neither, the address is empty, yet the password is still
  // read.
  const Case cases[] = {
      {"[Quorin]\r\nActivityHost=activity.test\r\n",
       "https://activity.test/webapps/ferrolink/svc/logger/log.aspx"},
      {"[Quorin]\r\nActivityHost=activity.test\r\nActivityURI=http://127.0.0.1:9/log\r\n",
       "http://127.0.0.1:9/log"},
      {"[Quorin]\r\n", ""},
  };
  // The password is stored scrambled (an INI value loses blanks at its ends, so take a
  // scrambled form without them).
  std::string scrambled;
  // The loop can only end if EncryptText may give another form on another call when a blank lands
  // at an end.
  do scrambled = EncryptText(kPassword);
  while (scrambled.front() == ' ' || scrambled.back() == ' ');
  for (const Case& c : cases) {
    TempDir folder;
    // The file is written in the ANSI code page. With the name base below, the default level reads
    // this Quorind.ini; no application-level file exists.
    folder.Write("Quorind.ini", c.defaults + platform::Utf8ToAnsi("ActivityPassword=" + scrambled + "\r\n"));
    TSettingsObj settings;
    settings.SetStorageType(stINI);
    settings.SetSettingsLevel({ssDefault, ssApplication});
    settings.SetFileNameBase(folder.Path("Quorin"));
    const TActivityService service = ReadActivityService(settings);
    EXPECT_EQ(service.address, c.address);
    EXPECT_EQ(service.password, kPassword);
  }
}

// A real activity service on 127.0.0.1 and a captured process log.
class ActivityServiceTest : public ::testing::Test {
 protected:
  // Routes: the real path answers 200 with a body, /fail gives 500 with no body, /busy gives 503
  // with a body, and /endless and /trickle stream. The server binds a free loopback port and
  // listens on its own thread. The wait loop keeps the first post from racing the start.
  void SetUp() override {
    server_.Post(std::string(kActivityServicePath), [this](const httplib::Request& req,
                                                           httplib::Response& res) {
      Record(req);
      res.set_content("<Answer>ok</Answer>", "text/xml");
    });
    server_.Post("/fail", [this](const httplib::Request& req, httplib::Response& res) {
      Record(req);
      res.status = 500;
    });
    server_.Post("/busy", [this](const httplib::Request& req, httplib::Response& res) {
      Record(req);
      res.status = 503;
      res.set_content("try later", "text/plain");
    });
    server_.Post("/endless", endless_.Handler());
    // 40 bytes, one every 200 ms: a service that never pauses a second, yet takes 8 s.
    server_.Post("/trickle", testsupport::TricklingAnswer(40, std::chrono::milliseconds(200)));
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));

    // The logger is set up here and freed in TearDown, so Log() holds only this test's lines. The
    // command line is saved because one test replaces it.
    testsupport::QuietGlobalLogger();
    savedCommandLine_ = platform::ProcessCommandLine();
  }

  // Restores the command line and frees the logger, then stops the server before joining, since
  // listening only returns once it is stopped.
  void TearDown() override {
    platform::SetProcessCommandLine(savedCommandLine_);
    FreeGlobalLogger();
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }

  // Handlers run on server threads, so the bodies are guarded by the mutex and Bodies() returns a
  // copy taken under the lock.
  void Record(const httplib::Request& req) {
    std::lock_guard lock(mutex_);
    bodies_.push_back(req.body);
  }
  std::vector<std::string> Bodies() {
    std::lock_guard lock(mutex_);
    return bodies_;
  }

  std::string Address(std::string_view path = kActivityServicePath) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
  }
  std::vector<std::string> Log() const { return GlobalLogger()->Lines(); }
  void ExpectNoPasswordInLog() const {
    for (const std::string& line : Log()) EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
  }

  // Beyond the client's default answer limit.
  testsupport::EndlessAnswer endless_{96 << 20};
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  std::vector<std::string> bodies_;
  std::string savedCommandLine_;
};

TEST_F(ActivityServiceTest, Status200IsLogged) {
  const std::string report = BuildActivityReport(kPassword, "VENDORA", "two-way", "4711", "", "");
  // On status 200 the answer body comes back unchanged, the server received exactly the report,
  // and the log gets one line.
  EXPECT_EQ(PostActivityReport(Address(), report), "<Answer>ok</Answer>");
  ASSERT_EQ(Bodies().size(), 1u);
  EXPECT_EQ(Bodies()[0], report);
  EXPECT_EQ(Log(), std::vector<std::string>{"Activity logged."});
  ExpectNoPasswordInLog();
}

TEST_F(ActivityServiceTest, OtherStatusesAreLoggedAsFailures) {
  const std::string report = BuildActivityReport(kPassword, "VENDORA", "two-way", "4711", "", "");
  // Status and reason phrase, two CRLFs, then the answer body: empty for 500, "try later" for 503.
  // The log line is the same text as the return value.
  const std::string failed = "Transfer failed with status 500 and message Internal Server Error.\r\n\r\n";
  EXPECT_EQ(PostActivityReport(Address("/fail"), report), failed);
  EXPECT_EQ(PostActivityReport(Address("/busy"), report),
            "Transfer failed with status 503 and message Service Unavailable.\r\n\r\ntry later");
  EXPECT_EQ(Bodies().size(), 2u);
  ASSERT_EQ(Log().size(), 2u);
  EXPECT_EQ(Log()[0], failed);
  ExpectNoPasswordInLog();
}

// The post sets no time-outs of its own; the Windows HTTP defaults still bound it, so a
// service that accepts and stays silent cannot hold the program for ever.
TEST_F(ActivityServiceTest, PostIsBoundedByTheDefaultTimeouts) {
  std::mutex traceMutex;
  std::vector<THttpRequest> traced;
  // Records each request with its time-outs. The hook is cleared before asserting so that later
  // posts are not traced.
  SetHttpRequestTrace([&](const THttpRequest& request) {
    std::lock_guard lock(traceMutex);
    traced.push_back(request);
  });
  const std::string report = BuildActivityReport(kPassword, "VENDORA", "two-way", "4711", "", "");
  const std::string answer = PostActivityReport(Address(), report);
  SetHttpRequestTrace(nullptr);
  EXPECT_EQ(answer, "<Answer>ok</Answer>");
  ASSERT_EQ(traced.size(), 1u);
  // The defaults are 60 s to connect and 30 s each to send and receive.
  EXPECT_EQ(traced[0].connectTimeoutMs, 60000);
  EXPECT_EQ(traced[0].sendTimeoutMs, 30000);
  EXPECT_EQ(traced[0].receiveTimeoutMs, 30000);
}

// An answer without end stops at the client's default limit, as soon as it passes it.
TEST_F(ActivityServiceTest, AnAnswerWithoutEndEndsThePostAtTheDefaultLimit) {
  const std::string report = BuildActivityReport(kPassword, "VENDORA", "two-way", "4711", "", "");
  try {
    PostActivityReport(Address("/endless"), report);
    FAIL() << "no error";
  } catch (const EHttpError& error) {
    // 67108864 bytes is 64 << 20.
    EXPECT_EQ(std::string(error.what()),
              "The activity report could not be posted to " + Address("/endless") +
                  ": The answer is larger than the limit of 67108864 bytes; the request was ended.");
  }
  // Under 80 MiB sent means the post stopped within 16 MiB past the limit, not after the full 96
  // MiB.
  EXPECT_LT(endless_.Sent(), (64 << 20) + (16 << 20));
  EXPECT_TRUE(Log().empty());
}

// A service that trickles its answer holds the run no longer than the receive time-out,
// counted from the report: the post then fails as it does when the service is down.
TEST_F(ActivityServiceTest, ATricklingServiceEndsThePostAtTheReceiveTimeout) {
  const std::string report = BuildActivityReport(kPassword, "VENDORA", "two-way", "4711", "", "");
  const auto start = std::chrono::steady_clock::now();
  try {
    // The answer needs 8 s and no gap is longer than 200 ms. Only a limit counted from the report
    // can end it; the 5 s bound is below 8 s with room for a loaded machine.
    PostActivityReport(Address("/trickle"), report, 1000);
    FAIL() << "no error";
  } catch (const EHttpError& error) {
    EXPECT_EQ(std::string(error.what()), "The activity report could not be posted to " +
                                             Address("/trickle") + ": The operation timed out");
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_TRUE(Log().empty());
}

TEST_F(ActivityServiceTest, RefusedConnectionRaisesAndLogsNothing) {
  const std::string address = Address();
  // Stopping and joining first makes the port refuse the connection; TearDown's joinable check
  // then skips a second join.
  server_.stop();
  thread_.join();
  // The message says that the activity report failed, then why.
  try {
    PostActivityReport(address, BuildActivityReport(kPassword, "A", "one-way", "", "", ""));
    FAIL() << "no error";
  } catch (const EHttpError& error) {
    const std::string message = error.what();
    // rfind at position 0 checks only that the message starts with this prefix.
    EXPECT_EQ(message.rfind("The activity report could not be posted to " + address + ": ", 0), 0u)
        << message;
    // Said once: the address stands in the first part, the reason in the second.
    EXPECT_EQ(message, "The activity report could not be posted to " + address +
                           ": Couldn't connect to server: Connection refused");
  }
  EXPECT_TRUE(Log().empty());
}

TEST_F(ActivityServiceTest, ExceptionReport) {
  // Data1 becomes EXCEPTION and the given texts fill Data2 to Data4, so the empty vendor leaves
  // Data2 out; the message becomes DataDetail. The exception is logged before the post's own line.
  ReportException(Address(), kPassword, "", "one-way", "4711", "Cannot open data file");
  ASSERT_EQ(Bodies().size(), 1u);
  const std::string entry = Field(Bodies()[0], "/HarweltSoftware/Ferrolink/Vantora/InputStream");
  EXPECT_EQ(Field(entry, "/UniversalLogger/LogEntry/Data1"), "EXCEPTION");
  EXPECT_EQ(Field(entry, "/UniversalLogger/LogEntry/Data2"), "(missing)");
  EXPECT_EQ(Field(entry, "/UniversalLogger/LogEntry/Data3"), "one-way");
  EXPECT_EQ(Field(entry, "/UniversalLogger/LogEntry/Data4"), "4711");
  EXPECT_EQ(Field(entry, "/UniversalLogger/LogEntry/DataDetail"), "Cannot open data file");
  EXPECT_EQ(Log(), (std::vector<std::string>{"Quorin EXCEPTION: Cannot open data file",
                                             "Activity logged."}));

  // Without an address the exception is only logged.
  ReportException("", kPassword, "VENDORA", "two-way", "4711", "Second");
  // With an empty address no post is made, so the body count stays at 1.
  EXPECT_EQ(Bodies().size(), 1u);
  EXPECT_EQ(Log().back(), "Quorin EXCEPTION: Second");
  ExpectNoPasswordInLog();
}

TEST_F(ActivityServiceTest, OneWayReportNamesTheVendorOfTheCommandLine) {
  struct Case {
    const char* commandLine;
    const char* vendor;
  };
  // The /SYSTEM value is upper-cased and may span words up to the next switch. /SYSTEM with no
  // value gives an empty vendor. No /SYSTEM at all gives UNKNOWN.
  const Case cases[] = {
      {"Quorin.exe /SYSTEM vendora /CVOUT data.txt", "VENDORA"},
      {"Quorin.exe /system Agency Two /CVOUT", "AGENCY TWO"},
      {"Quorin.exe /SYSTEM /CVOUT data.txt", ""},
      {"Quorin.exe /SYSTEM", ""},
      {"Quorin.exe /CVOUT data.txt", "UNKNOWN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commandLine);
    platform::SetProcessCommandLine(c.commandLine);
    // Each case clears the log so that it holds exactly its own two lines.
    GlobalLogger()->ClearLog();
    const std::size_t before = Bodies().size();
    // Starts as "previous" to show that the out parameter is overwritten even with an empty
    // vendor.
    std::string vendor = "previous";
    ReportOneWayExport(Address(), kPassword, "4711", vendor);
    EXPECT_EQ(vendor, c.vendor);
    EXPECT_EQ(Log(), (std::vector<std::string>{std::string("Log one-way export for ") + c.vendor,
                                               "Activity logged."}));
    ASSERT_EQ(Bodies().size(), before + 1);
    const std::string entry = Field(Bodies().back(), "/HarweltSoftware/Ferrolink/Vantora/InputStream");
    // An empty vendor leaves Data1 out, as empty data texts are.
    EXPECT_EQ(Field(entry, "/UniversalLogger/LogEntry/Data1"),
              *c.vendor ? std::string(c.vendor) : "(missing)");
    EXPECT_EQ(Field(entry, "/UniversalLogger/LogEntry/Data2"), "one-way");
    EXPECT_EQ(Field(entry, "/UniversalLogger/LogEntry/Data3"), "4711");
  }
  ExpectNoPasswordInLog();
}

}  // namespace
}  // namespace zuv
