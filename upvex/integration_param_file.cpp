#include "upvex/integration_param_file.h"

#include <string>
#include <vector>

#include "foundation/general.h"
#include "foundation/logger.h"
#include "foundation/settings.h"
#include "foundation/str_utils.h"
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

bool IsWordBreak(char c) { return c != '\0' && static_cast<unsigned char>(c) <= ' '; }

// The words of a text split as a delimited list with the blank as delimiter and the double
// quote as quote character: runs of blanks and control characters separate words; a word that
// begins with a quote runs to the closing quote, which is dropped (two quotes stand for one).
std::vector<std::string> SplitWords(std::string_view text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  const auto skipBreaks = [&] {
    while (i < text.size() && IsWordBreak(text[i])) ++i;
  };
  skipBreaks();
  while (i < text.size()) {
    std::string word;
    if (text[i] == '"') {
      ++i;
      while (i < text.size()) {
        if (text[i] == '"') {
          if (i + 1 < text.size() && text[i + 1] == '"') {
            word += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        word += text[i++];
      }
    } else {
      while (i < text.size() && !IsWordBreak(text[i])) word += text[i++];
    }
    words.push_back(std::move(word));
    skipBreaks();
  }
  return words;
}

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// The text after "/SYSTEM " up to the next blank or "/".
std::string VendorOf(std::string_view commandLine) {
  constexpr std::string_view kSwitch = "/SYSTEM ";
  const std::size_t at = commandLine.find(kSwitch);
  if (at == std::string_view::npos) return {};
  const std::string_view rest = commandLine.substr(at + kSwitch.size());
  return std::string(rest.substr(0, rest.find_first_of(" /")));
}

// The names of the name=value pairs: for each "=", the text before it back to the nearest
// blank. A quote in front of the name is dropped: a pair whose value holds blanks reaches us
// quoted whole ("NAME=A B"), and its name is NAME.
std::vector<std::string> NamedPairNames(std::string_view commandLine) {
  std::vector<std::string> names;
  for (std::size_t equals = commandLine.find('='); equals != std::string_view::npos;
       equals = commandLine.find('=', equals + 1)) {
    const std::string_view before = commandLine.substr(0, equals);
    const std::size_t blank = before.rfind(' ');
    std::string name = platform::Trim(blank == std::string_view::npos ? before
                                                                      : before.substr(blank + 1));
    std::erase(name, '"');
    if (!name.empty()) names.push_back(std::move(name));
  }
  return names;
}

// The last word after the program that names an existing file; "Not found: " and the second
// word when none does. Files are looked for under the words as written (`asWritten`, the
// same words before upper-casing): this file system, unlike the rater's, tells letter case
// apart, and a name found only without regard to case costs a search of its folder.
std::string DataFileOf(const std::vector<std::string>& words, const std::vector<std::string>& asWritten) {
  for (std::size_t i = words.size(); i > 1; --i)
    if (platform::FileExists(asWritten[i - 1])) return words[i - 1];
  return words.size() >= 2 ? "Not found: " + words[1] : std::string();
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
  const std::string upperParamFile = AsciiUpperCase(paramFile);
  const std::string folder = AsciiUpperCase(raterFolder);
  const std::string line = AsciiUpperCase(commandLine);
  const std::string actId = AsciiUpperCase(longActId);

  const std::vector<std::string> words = SplitWords(line);
  const std::string program = words.empty() ? std::string() : words[0];
  const bool autoLine = Contains(program, "CV_TAM") || Contains(program, "CVMA_AL3") ||
                        Contains(line, "/MAAUTO") || Contains(line, "/AUTOP");
  const std::string lineOfBusiness = autoLine ? "AUTOP" : "HOME";
  std::string vendor = VendorOf(line);
  const bool wordForm = (words.size() == 4 || words.size() == 5) && vendor.empty();
  if (wordForm) vendor = "APPLIED";

  // The texts written are upper-cased; files are reached by the paths as given.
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
  caller.Write("ParamFile", upperParamFile);
  caller.Write("LongACTID", actId);
  caller.Write("LOB (fyi)", lineOfBusiness);
  caller.Write("MAAuto", location);
  caller.Write("DualAction", dualAction);
  caller.Write("; ===== necessary for quorin ====", "");
  caller.Write("Caller", vendor);
  caller.WriteFlag("Available", info.getIsInUse());
  caller.WriteFlag("StayResident", info.getQuorinWait() || Contains(line, "/SR"));
  caller.Write("CallExe", folder + settings.ReadString("Quorin", "CallExe"));
  caller.Write("CallParams", "/NOQSM /IntCallSet \"" + folder + "CallRate.ini\"");
  caller.Write("; ===== named parameters ====", "");
  for (const std::string& name : NamedPairNames(line)) caller.Write(name, GetParamValue(line, name));

  if (wordForm) {
    caller.Write("; ===== necessary for TAM ====", "");
    caller.Write("ExitWhenDone", "1");
    caller.Write("File", words[1]);
    caller.Write("Option", words[2]);
    caller.Write("Version", words[3]);
    caller.Write("LOB", lineOfBusiness);
    caller.Write("IntId", "10");
  } else {
    caller.Write("; ===== necessary for AL3 ====", "");
    caller.Write("ExitWhenDone", "1");
    caller.Write("File", DataFileOf(words, SplitWords(commandLine)));
    const std::int32_t id = info.getID();
    if (id == 0) caller.Write("Available", "0");
    caller.Write("IntId", std::to_string(id));
  }

  RewriteIniSection(paramFile, kCallerSection, caller.Entries());
  GlobalLog("end CreateParamFile");
}

}  // namespace zuv
