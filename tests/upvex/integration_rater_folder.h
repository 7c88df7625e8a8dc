// What the integration-mode tests share: an installed rater folder made in a temporary folder
// (shipped-style default layers, the stand-in rater as Corvana.exe, a stand-in second Upvex as
// Upvex.Exe), a local activity service that checks every report it receives, and the process
// state (program path, command line, dialogs, log) set for the folder and restored afterwards.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "foundation/logger.h"
#include "foundation/scrambler.h"
#include "foundation/xml_document.h"
#include "platform/command_line.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"
#include "support/xml_text.h"
#include "upvex/activity_report.h"
#include "upvex/integration_dialogs.h"

namespace zuv::integration_test {

inline constexpr const char* kPassword = "k7m2q9";

// One report as the service received it; `problem` names what was wrong with its form.
struct TReceivedReport {
  std::string data1, data2, data3, data4, detail;
  std::string problem;
};

// An activity service on 127.0.0.1. The server thread only stores the bodies; they are read
// as XML on the test's thread.
class ActivityService {
 public:
  ActivityService() {
    server_.Post(std::string(kActivityServicePath),
                 [this](const httplib::Request& req, httplib::Response& res) {
                   {
                     std::lock_guard lock(mutex_);
                     bodies_.push_back(req.body);
                   }
                   res.status = status_;
                   res.set_content("<Answer>logged</Answer>", "text/xml");
                 });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ~ActivityService() {
    server_.stop();
    thread_.join();
  }
  ActivityService(const ActivityService&) = delete;
  ActivityService& operator=(const ActivityService&) = delete;

  std::string Address() const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(kActivityServicePath);
  }
  void SetStatus(int status) { status_ = status; }

  std::vector<TReceivedReport> Reports() {
    std::vector<std::string> bodies;
    {
      std::lock_guard lock(mutex_);
      bodies = bodies_;
    }
    std::vector<TReceivedReport> reports;
    for (const std::string& body : bodies) reports.push_back(Read(body));
    return reports;
  }

 private:
  static std::string Field(TzuvXMLDocument& doc, std::string_view path) {
    return doc.PathExists(path) ? doc.ReadField(path) : std::string();
  }

  static TReceivedReport Read(const std::string& body) {
    TReceivedReport report;
    try {
      TzuvXMLDocument outer;
      outer.StringToDOM(body);
      if (Field(outer, "/HarweltSoftware/Ferrolink/Vantora/Signon/Username") != "logger")
        report.problem += "user name; ";
      if (Field(outer, "/HarweltSoftware/Ferrolink/Vantora/Signon/Pwd") != kPassword)
        report.problem += "password; ";
      TzuvXMLDocument entry;
      entry.StringToDOM(Field(outer, "/HarweltSoftware/Ferrolink/Vantora/InputStream"));
      if (Field(entry, "/UniversalLogger/LogEntry/Source") != "QUORIN") report.problem += "source; ";
      if (Field(entry, "/UniversalLogger/LogEntry/Message") != "Integration Activity")
        report.problem += "message; ";
      report.data1 = Field(entry, "/UniversalLogger/LogEntry/Data1");
      report.data2 = Field(entry, "/UniversalLogger/LogEntry/Data2");
      report.data3 = Field(entry, "/UniversalLogger/LogEntry/Data3");
      report.data4 = Field(entry, "/UniversalLogger/LogEntry/Data4");
      report.detail = Field(entry, "/UniversalLogger/LogEntry/DataDetail");
    } catch (const std::exception& error) {
      report.problem += std::string("not a report: ") + error.what();
    }
    return report;
  }

  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  int status_ = 200;
  std::mutex mutex_;
  std::vector<std::string> bodies_;
};

using testsupport::XmlText;

inline constexpr const char* kDefinitions =
    "[Available]\r\n1=10\r\n2=5\r\n3=13\r\n4=6\r\n"
    "[Type Sections]\r\n10=APPLIED\r\n5=VENDORA\r\n13=VENDORW\r\n6=VENDOROFF\r\n"
    "[APPLIED]\r\nInUse=1\r\nTwoWay=1\r\nDescription=Applied\r\n"
    "[VENDORA]\r\nInUse=1\r\nTwoWay=1\r\nDescription=Vendor A\r\n"
    "[VENDORW]\r\nInUse=1\r\nQuorinWait=1\r\nDescription=Vendor W (waits)\r\n"
    "[VENDOROFF]\r\nInUse=0\r\nDescription=Vendor switched off\r\n";

// A rater folder "<temp>/Rater/" whose program is Quorin.exe, with the maker's data folder
// and drive C: inside the same temporary folder.
class RaterFolder {
 public:
  explicit RaterFolder(const std::string& activityAddress)
      : dataHome_("XDG_DATA_HOME", base_.Path("home").c_str()),
        driveC_("ZUV_DRIVE_C", base_.Path("drive_c").c_str()),
        raterRecord_("ZUV_STAND_IN_RATER_RECORD", base_.Path("rater-call.txt").c_str()),
        raterWait_("ZUV_STAND_IN_RATER_WAIT_MS", nullptr),
        upvexRecord_("ZUV_STAND_IN_UPVEX_RECORD", base_.Path("upvex-call.txt").c_str()),
        upvexResult_("ZUV_STAND_IN_UPVEX_RESULT", nullptr),
        upvexResultText_("ZUV_STAND_IN_UPVEX_RESULT_TEXT", nullptr),
        upvexDelay_("ZUV_STAND_IN_UPVEX_DELAY_MS", nullptr),
        savedProgram_(platform::ProgramPath()),
        savedCommandLine_(platform::ProcessCommandLine()) {
    Write("Data/Quorind.xml",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<ZUVSettings>\r\n  <Quorin>\r\n"
          "    <CallExe>Corvana.exe</CallExe>\r\n    <DualAction>none</DualAction>\r\n"
          "    <ActivityURI>" + activityAddress + "</ActivityURI>\r\n"
          "    <ActivityPassword>" + XmlText(EncryptText(kPassword)) + "</ActivityPassword>\r\n"
          "  </Quorin>\r\n</ZUVSettings>\r\n");
    Write("Data/CvIntgrd.ini", kDefinitions);
    Write("c5_user.ver", "[General]\r\nLongACTID=ab4711\r\n");
    Write("C5_APP.VER", "5.0\r\n");
    base_.Write("home/Harwelt Software/corvana.ini", "[Version Info]\r\nLocation=C:\\Corvana\r\n");
    std::filesystem::create_symlink(ZUV_STAND_IN_RATER, Path("Corvana.exe"));
    std::filesystem::create_symlink(ZUV_STAND_IN_UPVEX, Path("Upvex.Exe"));

    platform::SetProgramPath(Path("Quorin.exe"));
    savedDialogs_ = platform::SetDialogService(std::make_unique<platform::ScriptedDialogService>());
    // The wait ends with the result file, or a grace after the sender ended without one; the
    // time-out only ends a test that fails.
    savedIntegrationDialogs_ = SetIntegrationDialogs(std::make_unique<THeadlessIntegrationDialogs>(
        std::chrono::milliseconds(20), std::chrono::minutes(2)));
    FreeGlobalLogger();
    InitLogger();
  }

  ~RaterFolder() {
    FreeGlobalLogger();
    SetIntegrationDialogs(std::move(savedIntegrationDialogs_));
    platform::SetDialogService(std::move(savedDialogs_));
    platform::SetProcessCommandLine(savedCommandLine_);
    platform::SetProgramPath(savedProgram_);
  }
  RaterFolder(const RaterFolder&) = delete;
  RaterFolder& operator=(const RaterFolder&) = delete;

  // The program block's start: the log of Quorin.exe without its machine information.
  static void InitLogger() {
    CreateGlobalLogger();
    GlobalLogger()->SetIncludeMachineInfo(false);
  }

  // The rater folder's host path, ending with "/".
  std::string Path(std::string_view name = {}) const { return base_.Path("Rater/") + std::string(name); }
  std::string Base(std::string_view name = {}) const { return base_.Path(name); }
  void Write(std::string_view name, std::string_view bytes) const {
    base_.Write("Rater/" + std::string(name), bytes);
  }
  std::string Read(std::string_view name) const { return base_.Read("Rater/" + std::string(name)); }
  bool Exists(std::string_view name) const { return std::filesystem::exists(Path(name)); }

  // The process command line: Quorin.exe and the given words, joined as the platform joins argv.
  void SetCommandLine(std::vector<std::string> words) const {
    words.insert(words.begin(), Path("Quorin.exe"));
    platform::SetProcessCommandLine(platform::JoinCommandLine(words));
  }

  platform::ScriptedDialogService& Messages() const {
    return static_cast<platform::ScriptedDialogService&>(platform::Dialogs());
  }
  std::vector<std::string> MessageTexts() const {
    std::vector<std::string> texts;
    for (const auto& message : Messages().messages) texts.push_back(message.text);
    return texts;
  }
  // What the stand-in rater recorded; empty when it did not run.
  std::string RaterCall() const { return base_.Read("rater-call.txt"); }
  std::string UpvexCall() const { return base_.Read("upvex-call.txt"); }
  // Waits for a file that a program started without waiting writes.
  bool WaitForFile(const std::string& hostPath) const { return testsupport::WaitForFile(hostPath); }

  void SetEnv(const char* name, const char* value) {
    extraEnv_.push_back(std::make_unique<testsupport::ScopedEnv>(name, value));
  }

 private:
  testsupport::TempDir base_;
  testsupport::ScopedEnv dataHome_;
  testsupport::ScopedEnv driveC_;
  testsupport::ScopedEnv raterRecord_;
  testsupport::ScopedEnv raterWait_;
  testsupport::ScopedEnv upvexRecord_;
  testsupport::ScopedEnv upvexResult_;
  testsupport::ScopedEnv upvexResultText_;
  testsupport::ScopedEnv upvexDelay_;
  std::vector<std::unique_ptr<testsupport::ScopedEnv>> extraEnv_;
  std::string savedProgram_;
  std::string savedCommandLine_;
  std::unique_ptr<platform::DialogService> savedDialogs_;
  std::unique_ptr<TIntegrationDialogs> savedIntegrationDialogs_;
};

}  // namespace zuv::integration_test
