/*
 * Keeps one instruction processor for the process in a file-local pointer, with flags for debug
 * logging, a running operation and its cancellation. TransformerStart builds the processor,
 * registers the routine sets and the instruction file, and discards the processor on any failure;
 * TransformerStop discards it. TransformerProcess runs one operation at a time: it refuses while
 * busy, fills the carrier and operation run variables, runs the processor, and turns errors into a
 * box or a report line. TransformerCancel marks the running operation cancelled and stops its HTTP
 * requests, and the flags are reset when the operation returns.
 */
#include "upvex/gui/request_bridge.h"

#include <fmt/format.h>

#include <exception>
#include <memory>
#include <utility>

#include "engine/http_client.h"
#include "engine/http_routines.h"
#include "engine/ui/ui_instruction_processor.h"
#include "engine/xml_routines.h"
#include "foundation/acord_format.h"
#include "foundation/logger.h"
#include "foundation/settings.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/utf8.h"
#include "upvex/gui/main_window.h"
#include "upvex/gui/program_settings.h"
#include "upvex/gui/upload_routines.h"
#include "upvex/integration_routines.h"

namespace zuv {

namespace {

std::unique_ptr<TzuvUIInstructionProcessor> gProcessor;
bool gDebugMode = false;
// Set for the length of one TransformerProcess call; a second call made while it is set is
// refused.
bool gBusy = false;
bool gCancelled = false;  // the running operation was cancelled

constexpr std::string_view kBridgeLogPrefix = "(upvexsupport) ";

void ShowOperationError(const std::string& message) {
  platform::MessageRequest request;
  request.text = message;
  request.type = platform::MsgDlgType::Error;
  request.buttons = platform::mbOK;
  request.defaultButton = platform::mbOK;
  platform::Dialogs().ShowMessage(request);
}

void ReportFailure(std::string_view operation, const std::string& message) {
  // Nobody waits for a box once the window was closed on the operation.
  if (gCancelled)
    ReportLine(fmt::format("{} ended after it was cancelled: {}", operation, message));
  else
    ShowOperationError(message);
}

void ShowSettingsNotice(const std::string& notice) {
  platform::MessageRequest request;
  request.text = notice;
  request.type = platform::MsgDlgType::Warning;
  platform::Dialogs().ShowMessage(request);
}

// The HTTP set reads its server time-outs through the bridge, like the window does.
void RouteHttpRunVariables(TzuvInstructionProcessor& processor) {
  // Only sets already registered get the reader, so this has to run after the sets are defined.
  for (int i = 0; i < processor.InterfaceCount(); ++i)
    if (auto* http = dynamic_cast<TzuvHTTP_cpIII*>(&processor.Interface(i)))
      http->SetRunVariableReader([](const std::string& name) { return TransformerRunVariable(name); });
}

void DefineRoutineSets(TzuvUIInstructionProcessor& processor, TfrmMain& form) {
  processor.DefineFormInsInterface(&form, UIInterfaceClassOf<TUpvexInterface>());
  processor.DefineInsInterface(static_cast<void*>(nullptr), InterfaceClassOf<TzuvXML_cpIII>());
  processor.DefineInsInterface(static_cast<void*>(nullptr), InterfaceClassOf<TzuvHTTP_cpIII>());
  processor.DefineInsInterface(static_cast<void*>(nullptr),
                               InterfaceClassOf<TzuvQztIntegration_cpII>());
  RouteHttpRunVariables(processor);
}

}  // namespace

TzuvUIInstructionProcessor* TransformerProcessor() { return gProcessor.get(); }

bool TransformerDebugMode() { return gDebugMode; }

void SetTransformerDebugMode(bool on) { gDebugMode = on; }

bool TransformerDebugAtStart() {
  // A switch counts as on only when it reads as "1". With Silent, DisableDebugWhenSilent and
  // Debug_Init all on, the result is false; with Silent off, Debug_Init alone decides.
  const auto on = [](std::string_view name) { return zuvBoolStrToXMLBool(TransformerRunVariable(name)) == "1"; };
  const bool silent = on("APPVAR_Silent");
  return !(silent && on("APPVAR_DisableDebugWhenSilent")) && on("APPVAR_Debug_Init");
}

std::string TransformerInstructionFile() {
  const std::string folder = platform::ProgramFolder();
  return fmt::format("{}{}{}{}", folder, kInstructionFolder, platform::PreferredSeparator(folder),
                     kInstructionFileName);
}

void TransformerStart(TfrmMain& Form) {
  TransformerLog(fmt::format("{}TransformerStart", kBridgeLogPrefix));
  gProcessor = std::make_unique<TzuvUIInstructionProcessor>();
  try {
    DefineRoutineSets(*gProcessor, Form);
    const std::string notice = ApplyRequestSigningKey(platform::ProgramFolder());
    // A settings problem is only shown, and the start goes on without a key from the program.
    if (!notice.empty()) ShowSettingsNotice(notice);
    const std::string path = TransformerInstructionFile();
    if (!platform::FileExists(path))
      throw platform::Exception(fmt::format("Instruction file \"{}\" not found.", path));
    gProcessor->SetInstructionFile(path);
  } catch (...) {
    // Moving the pointer out first leaves gProcessor null before the processor is destroyed, so
    // TransformerProcessor returns null during the teardown.
    std::unique_ptr<TzuvUIInstructionProcessor> processor = std::move(gProcessor);
    processor.reset();
    throw;
  }
}

void TransformerStop() {
  TransformerLog(fmt::format("{}TransformerStop", kBridgeLogPrefix));
  std::unique_ptr<TzuvUIInstructionProcessor> processor = std::move(gProcessor);
  processor.reset();
}

bool TransformerProcess(std::string_view CarrierID, std::string_view Operation) {
  TransformerLog(fmt::format("{}TransformerProcess {} {}", kBridgeLogPrefix, CarrierID, Operation));
  if (!gProcessor) return false;
  if (gBusy) {
    TransformerLog(fmt::format("{}{} refused: another operation is running", kBridgeLogPrefix, Operation));
    TransformerReportRefused(fmt::format("Operation {}", Operation));
    return false;
  }
  gBusy = true;
  // The guard resets busy and cancelled on every exit, exceptions included, and lifts the HTTP
  // cancellation only when this operation was cancelled.
  const struct BusyEnd {
    ~BusyEnd() {
      gBusy = false;
      if (gCancelled) SetHttpRequestsCancelled(false);
      gCancelled = false;
    }
  } busyEnd;
  try {
    std::string carrier(CarrierID);
    // The carrier falls back to the parameter, then to the default; an empty CarrierID with
    // Parameter_CarrierID "abc" sets APPVAR_CarrierID to "ABC".
    if (carrier.empty()) carrier = gProcessor->GetRunVariable("Parameter_CarrierID");
    if (carrier.empty()) carrier = gProcessor->GetRunVariable("APPVAR_DefaultCarrierID");
    gProcessor->SetRunVariable("APPVAR_CarrierID", platform::utf8::AsciiUpperCase(carrier));
    gProcessor->SetRunVariable("APPVAR_Operation", Operation);
    gProcessor->Process();
    return true;
  } catch (const ESettingsSaveFailedAgain&) {
    // The save failed as the one before it did, whose box the person has seen.
  } catch (const std::exception& e) {
    const std::string message = e.what();
    // An exception with an empty message counts as success and is reported nowhere.
    if (message.empty()) return true;
    ReportFailure(Operation, message);
  } catch (...) {
    ReportFailure(Operation, "The operation failed with an unknown error.");
  }
  return false;
}

bool TransformerBusy() { return gBusy; }

void TransformerCancel() {
  // Cancelling twice, or with nothing running, does nothing, so each operation logs one cancel
  // line at most.
  if (!gBusy || gCancelled) return;
  TransformerLog(fmt::format("{}TransformerCancel", kBridgeLogPrefix));
  gCancelled = true;
  // The busy guard in TransformerProcess clears this again when the operation returns.
  SetHttpRequestsCancelled(true);
}

void TransformerReportRefused(std::string_view what) {
  ReportLine(fmt::format("{} ignored: another operation is running; try again when it has ended.", what));
}

void TransformerSetRunVariable(std::string_view Name, std::string_view Value) {
  // The value is logged only in debug mode, and without a processor it is dropped.
  TransformerLog(fmt::format("{}SetRunVariable {}={}", kBridgeLogPrefix, Name, Value));
  if (gProcessor) gProcessor->SetRunVariable(Name, Value);
}

void TransformerGetRunVariable(std::string_view Name, std::string& Value) {
  TransformerLog(fmt::format("{}GetRunVariable {}", kBridgeLogPrefix, Name));
  if (gProcessor) Value = gProcessor->GetRunVariable(Name);
}

std::string TransformerRunVariable(std::string_view Name) {
  std::string value;
  TransformerGetRunVariable(Name, value);
  return value;
}

void TransformerLog(std::string_view Text) {
  if (gDebugMode) AddToLog(GlobalLogger(), Text);
}

}  // namespace zuv
