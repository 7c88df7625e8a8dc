#include "upvex/integration_param_file.h"

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>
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
#include "platform/ini_text.h"
#include "platform/paths.h"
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

// The command line taken argument by argument: as given (paths another program opens keep
// their letter case) and upper-cased. An argument that names an existing file from the folder
// the program was started in is a file name, whatever it holds; that is looked up only for the
// arguments where it matters, once each.
class TArguments {
 public:
  explicit TArguments(std::string_view commandLine)
      : given(platform::SplitCommandLine(commandLine)), isFile_(given.size(), kUnknown) {
    upper.reserve(given.size());
    for (const std::string& argument : given) upper.push_back(platform::utf8::AsciiUpperCase(argument));
  }
  std::size_t Count() const { return given.size(); }
  bool IsFile(std::size_t i) const {
    if (isFile_[i] == kUnknown)
      isFile_[i] = i > 0 && platform::NamesExistingFile(given[i]) ? kFile : kNoFile;
    return isFile_[i] == kFile;
  }

  const std::vector<std::string> given;
  std::vector<std::string> upper;

 private:
  enum : char { kUnknown, kFile, kNoFile };
  mutable std::vector<char> isFile_;
};

// True when a switch such as "/AUTOP" stands in an argument that is neither a path nor a
// file, also inside a longer word ("/AUTOPX").
bool HasSwitchAnywhere(const TArguments& arguments, std::string_view switchText) {
  for (std::size_t i = 0; i < arguments.Count(); ++i) {
    const std::string& word = arguments.upper[i];
    if (!IsPathArgument(word) && Contains(word, switchText) && !arguments.IsFile(i)) return true;
  }
  return false;
}

// The argument after "/SYSTEM" up to its first blank or "/".
std::string VendorOf(const std::vector<std::string>& words) {
  for (std::size_t i = 1; i + 1 < words.size(); ++i) {
    if (words[i] != "/SYSTEM") continue;
    const std::string& next = words[i + 1];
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

// A named pair that is not written is said on standard error and in the log.
void ReportRefusedPair(std::string_view argument, std::string_view name) {
  ReportLine(fmt::format(
      "The argument \"{}\" is not written to CallRate.ini: its name \"{}\" is no key of its "
      "own there (a key is made of letters, digits, \"_\", \"-\" and \".\", and does not begin "
      "with \"-\" or \".\").",
      argument, name));
}

struct TNamedPair {
  std::string name;
  std::string value;
};

// The name=value pairs in the order of their names' first appearance: each argument after the
// program that has that form itself and names no file. A quote, blank or "=" inside a file
// name is data and never makes a pair. Each name takes the value of the first argument of that
// name, as GetParamValue finds it (a bare word gives "TRUE", "~" stands for a blank); a name
// that is no plain name is refused. One pass over the arguments.
std::vector<TNamedPair> NamedPairs(const TArguments& arguments) {
  std::unordered_map<std::string_view, std::string_view> firstValue;
  for (std::size_t i = 1; i < arguments.Count(); ++i) {
    const std::string_view word = arguments.upper[i];
    const std::size_t equals = word.find('=');
    // A bare word answers "TRUE" for its name; a file name of the pair form answers nothing.
    if (equals != std::string_view::npos && arguments.IsFile(i)) continue;
    firstValue.try_emplace(word.substr(0, equals), equals == std::string_view::npos
                                                       ? std::string_view("TRUE")
                                                       : word.substr(equals + 1));
  }
  std::vector<TNamedPair> pairs;
  std::unordered_set<std::string_view> written;
  for (std::size_t i = 1; i < arguments.Count(); ++i) {
    const std::string_view word = arguments.upper[i];
    const std::size_t equals = word.find('=');
    if (equals == std::string_view::npos || arguments.IsFile(i)) continue;
    const std::string_view name = word.substr(0, equals);
    if (!IsPlainName(name)) {
      ReportRefusedPair(arguments.given[i], name);
      continue;
    }
    if (!written.insert(name).second) continue;
    std::string value(firstValue.at(name));
    std::replace(value.begin(), value.end(), '~', ' ');
    pairs.push_back({std::string(name), std::move(value)});
  }
  return pairs;
}

// The last argument after the program that names an existing file, as a path from the folder
// the program was started in; "Not found: " and the second argument when none does. Paths keep
// their letter case: the rater opens this one.
std::string DataFileOf(const TArguments& arguments) {
  for (std::size_t i = arguments.Count(); i > 1; --i)
    if (arguments.IsFile(i - 1)) return platform::CommandLinePath(arguments.given[i - 1]);
  return arguments.Count() >= 2 ? "Not found: " + arguments.given[1] : std::string();
}

// The Caller entries in the order written; a later write of a name (any case) replaces the
// name and value in its first place, as the in-memory INI file does. Names are indexed, so a
// long command line costs no more per pair than a short one.
class TCallerEntries {
 public:
  void Write(std::string_view name, std::string_view value) {
    std::string key = platform::OneLine(name);
    std::string text = platform::OneLine(value);
    const auto found = index_.find(key);
    if (found != index_.end()) {
      entries_[found->second] = {std::move(key), std::move(text)};
      return;
    }
    index_.emplace(key, entries_.size());
    entries_.emplace_back(std::move(key), std::move(text));
  }
  void WriteFlag(std::string_view name, bool value) { Write(name, value ? "1" : "0"); }
  const TIniEntries& Entries() const { return entries_; }

 private:
  TIniEntries entries_;
  std::unordered_map<std::string, std::size_t, platform::IniNameHasher, platform::IniNameEqual> index_;
};

}  // namespace

void CreateParamFile(TSettingsObj& settings, std::string_view paramFile,
                     std::string_view raterFolder, std::string_view commandLine,
                     std::string_view longActId) {
  using platform::utf8::AsciiUpperCase;
  GlobalLog("begin CreateParamFile");
  // Each argument is one unit, split as it was joined. Texts are written upper-cased, as the
  // rater expects them; paths another program opens keep their letter case.
  const TArguments arguments(commandLine);
  const std::vector<std::string>& words = arguments.upper;
  const std::string line = AsciiUpperCase(commandLine);
  const std::string actId = AsciiUpperCase(longActId);

  const std::string program = words.empty() ? std::string() : words[0];
  const bool autoLine = Contains(program, "CV_TAM") || Contains(program, "CVMA_AL3") ||
                        HasSwitchAnywhere(arguments, "/MAAUTO") || HasSwitchAnywhere(arguments, "/AUTOP");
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
  caller.WriteFlag("StayResident", info.getQuorinWait() || HasSwitchAnywhere(arguments, "/SR"));
  caller.Write("CallExe", std::string(raterFolder) + settings.ReadString("Quorin", "CallExe"));
  caller.Write("CallParams", "/NOQSM /IntCallSet " +
                                 platform::QuotedArgument(std::string(raterFolder) + "CallRate.ini"));
  caller.Write("; ===== named parameters ====", "");
  for (const TNamedPair& pair : NamedPairs(arguments)) caller.Write(pair.name, pair.value);

  if (wordForm) {
    caller.Write("; ===== necessary for TAM ====", "");
    caller.Write("ExitWhenDone", "1");
    caller.Write("File", platform::CommandLinePath(arguments.given[1]));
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
