// The request bridge: the one place where the program's own code reaches the instruction
// engine. It holds the process's form-bound instruction processor, starts and stops it, runs
// named operations for a carrier through it and reads and writes its run variables.
//
// Operations the program runs (the value of APPVAR_Operation, with the carrier in
// APPVAR_CarrierID): APPVAR_UpvexLoadSettings, APPVAR_UpvexSaveSettings,
// APPVAR_UpvexSaveSettingsVARS, APPVAR_UpvexLoadDefaults, APPVAR_UpvexConnect and
// APPVAR_StartIntegration. The instruction file decides what each of them runs.
#pragma once

#include <string>
#include <string_view>

namespace zuv {

class TfrmMain;
class TzuvUIInstructionProcessor;

inline constexpr std::string_view kInstructionFolder = "DATA";
inline constexpr std::string_view kInstructionFileName = "Upvex.xml";

// The processor of the process, or null before TransformerStart and after TransformerStop.
TzuvUIInstructionProcessor* TransformerProcessor();

// While on, TransformerLog writes to the process log. Only the Debug menu switches it.
bool TransformerDebugMode();
void SetTransformerDebugMode(bool on);
// Whether the run starts in debug mode: run variable APPVAR_Debug_Init is set, unless the run
// is silent (APPVAR_Silent) and APPVAR_DisableDebugWhenSilent is set. Switches read as
// zuvBoolStrToXMLBool reads them, which raises for a text that is no truth value.
bool TransformerDebugAtStart();

// The instruction file: the program's folder + "DATA" + separator + "Upvex.xml".
std::string TransformerInstructionFile();

// Creates the processor, defines the routine sets (upload set bound to the form, XML, HTTP,
// integration), hands the program's request-signing key to the engine and sets the
// instruction file (which may run its start-up module). A missing file raises
// 'Instruction file "%s" not found.'; on any failure the processor is destroyed and the
// error passes on.
void TransformerStart(TfrmMain& Form);
// Destroys the processor (its sets, then its engine, which writes the process log).
void TransformerStop();
// Runs one operation for the carrier (empty: Parameter_CarrierID, else
// APPVAR_DefaultCarrierID; upper-cased into APPVAR_CarrierID). An error is shown in a
// message box and gives false; an error with an empty message counts as success. False at
// once without a processor, and while another operation runs (a second one would overwrite
// the running one's APPVAR_CarrierID and APPVAR_Operation); the refusal is then reported
// (TransformerReportRefused) and no box is shown.
bool TransformerProcess(std::string_view CarrierID, std::string_view Operation);
// True while an operation runs; the window's own requests wait until it has ended.
bool TransformerBusy();
// For the window closed while an operation runs: the operation's HTTP requests end (the one
// waiting at once, later ones before they go out), and its failure goes to standard error
// and the log instead of a message box. Nothing when no operation runs.
void TransformerCancel();
// One line on standard error (and in the process log) saying that `what` was refused
// because an operation is running.
void TransformerReportRefused(std::string_view what);
// Without a processor: nothing (Get leaves Value as it was).
void TransformerSetRunVariable(std::string_view Name, std::string_view Value);
void TransformerGetRunVariable(std::string_view Name, std::string& Value);
// TransformerGetRunVariable into an empty text.
std::string TransformerRunVariable(std::string_view Name);
// Adds the line to the process log in debug mode.
void TransformerLog(std::string_view Text);

}  // namespace zuv
