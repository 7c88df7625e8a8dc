/*
 * Drives one integration run. StartIntegration checks the log and show markers and an error text,
 * then runs a TIntegrationRun and hands any std::exception it throws to Fail. Execute loads the
 * settings and the activity service, then either logs a one-way export or runs two-way. A two-way
 * run writes section Caller with CreateParamFile, reads it back, starts the rater the rating type
 * names, and posts the activity report. vendor_ is filled only after the parameter file is read
 * back, so failures before that, and every one-way run, report an empty vendor.
 */
#include "upvex/integration_run.h"

#include <fmt/format.h>

#include <chrono>
#include <memory>
#include <thread>

#include "foundation/general.h"
#include "foundation/logger.h"
#include "foundation/settings.h"
#include "foundation/str_utils.h"
#include "platform/command_line.h"
#include "platform/convert.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/utf8.h"
#include "upvex/activity_report.h"
#include "upvex/integration_dialogs.h"
#include "upvex/integration_exchange_files.h"
#include "upvex/integration_param_file.h"
#include "upvex/integration_result_file.h"
#include "upvex/integration_settings_info.h"
#include "upvex/integration_started_program.h"

namespace zuv {
namespace {

constexpr std::string_view kOneWay = "one-way";
constexpr std::string_view kTwoWay = "two-way";
constexpr std::chrono::milliseconds kShowMarkerPause(1000);

// Process-wide and never reset, so a caller learns about a single run only by comparing the count
// before and after it.
int gHandledFailures = 0;

void ShowMessageBox(std::string_view text) {
  platform::MessageRequest request;
  request.text = std::string(text);
  request.type = platform::MsgDlgType::Custom;
  request.buttons = platform::mbOK;
  request.defaultButton = platform::mbOK;
  (void)platform::Dialogs().ShowMessage(request);
}

// Section Caller of the parameter file as the rater will read it.
struct TCallerValues {
  std::string vendor;
  bool available = false;
  bool stayResident = false;
  std::string callExe;
  std::string callParams;
  std::string file;
  std::string option;
  std::string version;
};

// Values come from the file as written, so they are what the rater will read. A flag is true only
// for a whole number other than 0: "1" gives true, while "", "yes" or a missing key give false.
TCallerValues ReadCallerValues(const std::string& paramFile) {
  const platform::MemIniFile ini(paramFile);
  const auto text = [&](std::string_view key) { return ini.ReadString("Caller", key, ""); };
  const auto flag = [&](std::string_view key) {
    std::int32_t value = 0;
    return platform::TryStrToInt(text(key), value) && value != 0;
  };
  TCallerValues caller;
  caller.vendor = text("Caller");
  caller.available = flag("Available");
  caller.stayResident = flag("StayResident");
  caller.callExe = text("CallExe");
  caller.callParams = text("CallParams");
  caller.file = text("File");
  caller.option = text("Option");
  caller.version = text("Version");
  return caller;
}

// One call of StartIntegration from the settings on: the steps and what the exception report
// needs to know of them.
class TIntegrationRun {
 public:
  TIntegrationRun(std::string_view ratingType, std::string_view resultFile, std::string showMarker)
      : ratingType_(ratingType), resultFile_(resultFile), showMarker_(std::move(showMarker)) {}

  void Execute() {
    // The /CVOUT switch alone makes the run one-way, and then no parameter file is written and no
    // rater is started.
    oneWay_ = HasCommandLineSwitch("/CVOUT");
    raterFolder_ = platform::ProgramFolder();
    GlobalLog("Rater Location: " + raterFolder_);
    if (!platform::DirectoryExists(raterFolder_)) {
      GlobalLog("Rater Location DOES NOT exist.");
      throw ECallRate(fmt::format("Rater location not found: {}", raterFolder_));
    }
    // Both are set before ReadActivityService receives the object, so the settings come from
    // "Data" plus "Quorin" under the rater folder.
    settings_.SetStorageType(stXML);
    settings_.SetFileNameBase(TIntegrationSettingsInfo::DataPathOf(raterFolder_) + "Quorin");
    longActId_ = ReadIniValue(raterFolder_ + "c5_user.ver", "General", "LongACTID");
    service_ = ReadActivityService(settings_);
    if (oneWay_) {
      ReportOneWayExport(service_.address, service_.password, longActId_, vendor_);
      GlobalLog("one-way integration logged");
      return;
    }
    RunTwoWay();
  }

  // Reports the failure, then shows an ECallRate; other errors of a two-way run go on to the
  // caller (a failed report goes instead of them).
  void Fail(const std::exception& error) {
    // Counted only when the failure will not be raised again: an ECallRate is shown, and any error
    // of a one-way run is dropped after the report.
    if (oneWay_ || dynamic_cast<const ECallRate*>(&error)) ++gHandledFailures;
    ReportException(service_.address, service_.password, vendor_, oneWay_ ? kOneWay : kTwoWay,
                    longActId_, error.what());
    if (dynamic_cast<const ECallRate*>(&error)) {
      ShowMessageBox(error.what());
      return;
    }
    // The bare throw rethrows the exception currently being handled; this works because Fail is
    // called only from inside the catch block in StartIntegration.
    if (!oneWay_) throw;
  }

 private:
  void RunTwoWay() {
    const std::string paramFile = raterFolder_ + "CallRate.ini";
    GlobalLog("LAID: " + longActId_);
    GlobalLog("Param File: " + paramFile);
    // Section Caller is built from the process's own command line, not from the routine's
    // parameters.
    CreateParamFile(settings_, paramFile, raterFolder_, platform::ProcessCommandLine(), longActId_);
    const TCallerValues caller = ReadCallerValues(paramFile);
    vendor_ = caller.vendor;

    // This check comes after the parameter file is written, so the file named in the message is
    // the fresh one. The program is started on it without waiting and given a second before the
    // run ends with ECallRate.
    if (!showMarker_.empty()) {
      GlobalLog("Show file exists - show and exit - EXCEPTION");
      RunProgram(paramFile, false);
      std::this_thread::sleep_for(kShowMarkerPause);
      throw ECallRate(fmt::format("{} found. See {} for details.", showMarker_, paramFile));
    }
    if (vendor_.empty()) {
      GlobalLog("Vendor undetermined - EXCEPTION");
      throw ECallRate(fmt::format("{} is to be used for integration and requires parameters.",
                                  platform::ExtractFileName(platform::ProgramPath())));
    }
    // RaiseVendorNotRecognized never returns. In the AL3 form with ID 0, Available is written
    // twice and the later "0" replaces the earlier value, so such a vendor also stops here.
    if (!caller.available) {
      GlobalLog(fmt::format("Integration for Vendor {} not available - EXCEPTION", vendor_));
      RaiseVendorNotRecognized(vendor_, raterFolder_);
    }

    std::string ratingType = ratingType_;
    // Only the exact text "Ask" opens the dialog. A canceled dialog becomes "Cancel", so both
    // paths take the early return, which posts no activity report.
    if (ratingType == "Ask") {
      GlobalLog("Show selection dialog: CV or QZT");
      const TRatingTypeChoice choice = IntegrationDialogs().ChooseRatingType();
      ratingType = choice.Canceled ? "Cancel" : choice.SelectedRatingType;
    }
    if (ratingType == "Cancel") {
      GlobalLog("user canceled");
      return;
    }
    if (ratingType == "QZT") RunOnlineRater(caller);
    else if (ratingType == "Corvana") RunDesktopRater(caller);

    GlobalLog("post activity");
    PostActivityReport(service_.address,
                       BuildActivityReport(service_.password, vendor_, kTwoWay, longActId_, {}, {}));
    GlobalLog("exit Quorin.StartIntegration");
  }

  void RunOnlineRater(const TCallerValues& caller) {
    GlobalLog("launch QZT");
    // For example, vendor APPLIED with no result file given waits for c:\zuvrate\APPLIEDQZT.dat.
    const std::string resultFile =
        resultFile_.empty() ? "c:\\zuvrate\\" + vendor_ + "QZT.dat" : resultFile_;
    // A leftover file from an earlier run is removed first, so a file found during the wait was
    // written after this point.
    if (platform::FileExists(resultFile)) platform::DeleteFile(resultFile);
    const std::string requestFile =
        BuildServiceRequestFile(caller.file, vendor_, caller.option, caller.version);
    // Paths quoted so that they split back to themselves whatever they hold.
    const std::string sender = platform::ProgramFolder() + "Upvex.Exe";
    TStartedProgram started(platform::QuotedProgram(sender) +
                            " carrierid=FLKSERVICES action=VNINTEGRATION file=" +
                            platform::QuotedArgument(requestFile) + " silent=1");
    // Without StayResident the sender is only started, and nothing waits for the result file.
    if (!caller.stayResident) return;
    // The sender writes the result file or ends with its own message: once it has ended, the
    // file gets a short grace and then the wait ends.
    TProducerGrace grace([&started] { return started.HasEnded(); });
    const bool found =
        IntegrationDialogs().WaitForIntegrationFile(resultFile, [&grace] { return grace.ShouldStopWaiting(); });
    // Only a wait ended by the grace raises; a wait that ends another way without the file returns
    // without an error.
    if (!found && grace.GaveUp()) {
      GlobalLog("Result file not written - EXCEPTION");
      throw ECallRate(fmt::format("The online round trip brought back no result file {}: {}",
                                  resultFile,
                                  started.Started() ? sender + " ended without writing it."
                                                    : sender + " could not be started."));
    }
    // The vendor is compared without regard to letter case, and the rewrite runs only when the
    // file arrived.
    if (platform::utf8::AsciiUpperCase(vendor_) == "APPLIED" && found)
      RewriteAppliedResultFile(resultFile);
  }

  void RunDesktopRater(const TCallerValues& caller) {
    // RaiseRaterNotInstalled never returns; its message names a bridge to install when the path
    // holds CV_TAM or CVMA_AL3.
    if (!platform::FileExists(caller.callExe)) {
      GlobalLog("Rater Exe Not found - EXCEPTION");
      RaiseRaterNotInstalled(caller.callExe);
    }
    GlobalLog("launch rater");
    // CallParams already holds its parameter file quoted, so only the program path is quoted here;
    // stayResident goes to RunProgram unchanged.
    RunProgram(platform::QuotedProgram(caller.callExe) + " " + caller.callParams, caller.stayResident);
  }

  const std::string ratingType_;
  const std::string resultFile_;
  const std::string showMarker_;  // empty when the marker is absent
  TSettingsObj settings_;
  TActivityService service_;
  bool oneWay_ = false;
  std::string raterFolder_;
  std::string longActId_;
  std::string vendor_;
};

}  // namespace

void InitializeIntegrationUnit() {
  CreateGlobalLogger();
  GlobalLogger()->SetIncludeMachineInfo(false);
}

void FinalizeIntegrationUnit() { FreeGlobalLogger(); }

void StartIntegration(std::string_view ratingType, std::string_view errorText,
                      std::string_view resultFile) {
  const std::string program = platform::ProgramPath();
  // Both markers sit beside the program with its extension changed: for a program named Quorin.exe
  // they are Quorin.show and Quorin.logit. Logging is on only while the .logit file exists.
  const std::string showMarker = platform::ChangeFileExt(program, ".show");
  const bool showMarkerFound = platform::FileExists(showMarker);
  if (TLoggerObj* logger = GlobalLogger())
    logger->SetEnabled(platform::FileExists(platform::ChangeFileExt(program, ".logit")));
  GlobalLog("Quorin.StartIntegration");
  GlobalLog(platform::ProcessCommandLine());
  // An error text ends the run before any settings are read and without an activity report, yet it
  // counts as a handled failure.
  if (!errorText.empty()) {
    ++gHandledFailures;
    ShowMessageBox(errorText);
    GlobalLog("Quorin.Error: " + std::string(errorText));
    return;
  }
  // The marker path is passed only when the file exists; an empty string tells RunTwoWay there is
  // no marker.
  TIntegrationRun run(ratingType, resultFile, showMarkerFound ? showMarker : std::string());
  // Only std::exception is caught, so anything else thrown passes straight out of
  // StartIntegration.
  try {
    run.Execute();
  } catch (const std::exception& error) {
    run.Fail(error);
  }
}

int HandledIntegrationFailures() { return gHandledFailures; }

void RaiseCallRateError(std::string_view message) { throw ECallRate(std::string(message)); }

void RaiseVendorNotRecognized(std::string_view vendor, std::string_view raterFolder) {
  throw ECallRate(fmt::format(
      "Integration vendor {} is not recognized.\r\n\r\nIt is possible the integration bridge has "
      "not been installed or is not up-to-date.\r\n\r\nFile: {}",
      vendor, TIntegrationSettingsInfo::GetQualifiedFileName(raterFolder)));
}

void RaiseRaterNotInstalled(std::string_view programPath) {
  const std::string upper = platform::utf8::AsciiUpperCase(programPath);
  std::string install = "Corvana Rating Suite must be installed.";
  if (upper.find("CV_TAM") != std::string::npos)
    install = "Install the `Applied - MA Auto` integration bridge.\r\n"
              "Then install `Corvana Suite Integration Support`.";
  // When the path holds both names, the CVMA_AL3 text is the one used because it is assigned last.
  if (upper.find("CVMA_AL3") != std::string::npos)
    install = "Install the `Standard AL3 - MA Auto` integration bridge.";
  throw ECallRate(fmt::format("File not found: {}\r\nIntegration support is not available.\r\n{}",
                              programPath, install));
}

}  // namespace zuv
