#include "upvex/integration_param_file.h"

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/general.h"
#include "foundation/logger.h"
#include "foundation/settings.h"
#include "foundation/str_utils.h"
#include "platform/command_line.h"
#include "platform/date_time.h"
#include "platform/files.h"
#include "platform/format_settings.h"
#include "platform/ini_file.h"
#include "platform/text_trim.h"
#include "platform/utf8.h"
#include "upvex/ini_section_rewrite.h"
#include "upvex/integration_settings_info.h"

namespace zuv {
namespace {

constexpr std::string_view kCallerSection = "Caller";

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// An argument holding a "/" after its first character is a path (on this platform a folder
// may be called "autopilot data" or "system files"): a value, never a switch.
bool IsPathArgument(std::string_view argument) {
  return argument.find('/', 1) != std::string_view::npos;
}

// True when a switch such as "/AUTOP" stands in an argument that is not a path, also inside a
// longer word ("/AUTOPX").
bool HasSwitchAnywhere(const std::vector<std::string>& arguments, std::string_view switchText) {
  return std::any_of(arguments.begin(), arguments.end(), [&](const std::string& argument) {
    return !IsPathArgument(argument) && Contains(argument, switchText);
  });
}

// The argument after "/SYSTEM" up to its first blank or "/".
std::string VendorOf(const std::vector<std::string>& arguments) {
  for (std::size_t i = 1; i + 1 < arguments.size(); ++i) {
    if (arguments[i] != "/SYSTEM") continue;
    const std::string& next = arguments[i + 1];
    return next.substr(0, next.find_first_of(" /"));
  }
  return {};
}

// A name that can stand as a key of its own in an INI file: letters, digits, "_", "-" and
// ".", not led by "-" or "." (so never a section header, a comment or a blank).
bool IsPlainName(std::string_view name) {
  if (name.empty() || name.front() == '-' || name.front() == '.') return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           c == '_' || c == '-' || c == '.';
  });
}

// The names of the name=value pairs: each argument after the program that has that form
// itself. A quote, blank or "=" inside a file name is data and never makes a pair; a name
// that is no plain name is not written.
std::vector<std::string> NamedPairNames(const std::vector<std::string>& arguments) {
  std::vector<std::string> names;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::size_t equals = arguments[i].find('=');
    if (equals == std::string::npos) continue;
    std::string name = arguments[i].substr(0, equals);
    if (!IsPlainName(name)) {
      GlobalLog("Named parameter not written (no plain name): " + name);
      continue;
    }
    names.push_back(std::move(name));
  }
  return names;
}

// The last argument after the program that names an existing file; "Not found: " and the
// second argument when none does. Paths keep their letter case: the rater opens this one.
std::string DataFileOf(const std::vector<std::string>& arguments) {
  for (std::size_t i = arguments.size(); i > 1; --i)
    if (platform::FileExists(arguments[i - 1])) return arguments[i - 1];
  return arguments.size() >= 2 ? "Not found: " + arguments[1] : std::string();
}

// The Caller entries in the order written; a later write of a name (any case) replaces the
// value in its first place, as the in-memory INI file does.
class TCallerEntries {
 public:
  void Write(std::string_view name, std::string_view value) { ini_.WriteString(kCallerSection, name, value); }
  void WriteFlag(std::string_view name, bool value) { Write(name, value ? "1" : "0"); }
  TIniEntries Entries() const { return ini_.ReadSectionValues(kCallerSection); }

 private:
  platform::MemIniFile ini_{std::string()};
};

}  // namespace

void CreateParamFile(TSettingsObj& settings, std::string_view paramFile,
                     std::string_view raterFolder, std::string_view commandLine,
                     std::string_view longActId) {
  using platform::utf8::AsciiUpperCase;
  GlobalLog("begin CreateParamFile");
  // Each argument is one unit, split as it was joined. Texts are written upper-cased, as the
  // rater expects them; paths another program opens keep their letter case.
  const std::vector<std::string> arguments = platform::SplitCommandLine(commandLine);
  std::vector<std::string> words;
  for (const std::string& argument : arguments) words.push_back(AsciiUpperCase(argument));
  const std::string line = AsciiUpperCase(commandLine);
  const std::string actId = AsciiUpperCase(longActId);

  const std::string program = words.empty() ? std::string() : words[0];
  const bool autoLine = Contains(program, "CV_TAM") || Contains(program, "CVMA_AL3") ||
                        HasSwitchAnywhere(words, "/MAAUTO") || HasSwitchAnywhere(words, "/AUTOP");
  const std::string lineOfBusiness = autoLine ? "AUTOP" : "HOME";
  std::string vendor = VendorOf(words);
  const bool wordForm = (words.size() == 4 || words.size() == 5) && vendor.empty();
  if (wordForm) vendor = "APPLIED";

  const TIntegrationSettingsInfo info(raterFolder, vendor);

  std::string location = ReadIniValue("corvana.ini", "Version Info", "Location");
  AddTrailingBackslash(location);
  std::string dualAction = AsciiUpperCase(settings.ReadString("Quorin", "DualAction"));
  if (words.size() >= 2 && Contains(words[1], "CVEXPORT.INI")) dualAction = "MAAUTO";
  if (!platform::FileExists(std::string(raterFolder) + "C5_APP.VER")) dualAction = "MAAUTO";

  TCallerEntries caller;
  caller.Write("; ===== fyi ====", "");
  caller.Write("DateTime", platform::DateTimeToStr(platform::Now()));
  caller.Write("CommandLine", line);
  caller.Write("ParamFile", paramFile);
  caller.Write("LongACTID", actId);
  caller.Write("LOB (fyi)", lineOfBusiness);
  caller.Write("MAAuto", location);
  caller.Write("DualAction", dualAction);
  caller.Write("; ===== necessary for quorin ====", "");
  caller.Write("Caller", vendor);
  caller.WriteFlag("Available", info.getIsInUse());
  caller.WriteFlag("StayResident", info.getQuorinWait() || HasSwitchAnywhere(words, "/SR"));
  caller.Write("CallExe", std::string(raterFolder) + settings.ReadString("Quorin", "CallExe"));
  caller.Write("CallParams", "/NOQSM /IntCallSet " +
                                 platform::QuotedArgument(std::string(raterFolder) + "CallRate.ini"));
  caller.Write("; ===== named parameters ====", "");
  for (const std::string& name : NamedPairNames(words)) caller.Write(name, GetParamValue(words, name));

  if (wordForm) {
    caller.Write("; ===== necessary for TAM ====", "");
    caller.Write("ExitWhenDone", "1");
    caller.Write("File", arguments[1]);
    caller.Write("Option", words[2]);
    caller.Write("Version", words[3]);
    caller.Write("LOB", lineOfBusiness);
    caller.Write("IntId", "10");
  } else {
    caller.Write("; ===== necessary for AL3 ====", "");
    caller.Write("ExitWhenDone", "1");
    caller.Write("File", DataFileOf(arguments));
    const std::int32_t id = info.getID();
    if (id == 0) caller.Write("Available", "0");
    caller.Write("IntId", std::to_string(id));
  }

  RewriteIniSection(paramFile, kCallerSection, caller.Entries());
  GlobalLog("end CreateParamFile");
}

}  // namespace zuv
