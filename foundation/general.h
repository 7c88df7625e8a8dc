// General routines shared by the programs: version strings, starting programs, temporary
// files, GUIDs, item-count checks and named parameters.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zuv {

// A name and a value text (integration items handed from scripts).
struct TNameValue {
  std::string Name;
  std::string Value;
};

// Version-resource keys by index.
inline constexpr std::array<std::string_view, 10> kVersionInfoKeys = {
    "CompanyName",    "FileDescription",  "FileVersion", "InternalName",   "LegalCopyright",
    "LegalTradeMarks", "OriginalFilename", "ProductName", "ProductVersion", "Comments"};
inline constexpr int kFileVersionKey = 2;

// The string of key `keyIndex` (0..9) in the file's U.S. English / Windows-1252 version
// table; empty when there is none (or the index is out of range).
std::string GetVersionInfoValue(std::string_view fileName, int keyIndex);

// Starts commandLine as a new process, waiting for its end when asked (the event pump runs
// meanwhile). When it cannot be started, opens programFile (or, when that is empty, the
// command line) through the desktop with commandLine as parameters, never waiting. True when
// something was started.
bool RunProgram(std::string_view programFile, std::string_view commandLine, bool wait);
bool RunProgram(std::string_view commandLine, bool wait);
// Guards against RunProgram("prog", "args") silently choosing the two-argument form.
bool RunProgram(std::string_view programFile, const char* commandLine) = delete;

// Creates a new empty file named prefix + hex digits + ".TMP" in the temporary folder and
// returns its path. A prefix over 3 characters raises platform::Exception
// "GetTempFile prefix can be a maximum of 3 characters: %s".
std::string GetTempFile(std::string_view prefix);
// Deletes every file of the temporary folder whose name matches mask (such as "ZUV*.*");
// failures are ignored.
void DeleteTempFiles(std::string_view mask);

// A new random GUID in registry form: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
std::string NewGUIDString();

// True when list holds exactly expectedCount items. Otherwise returns false when quiet, or
// raises platform::Exception "%s: %d items found but %d expected.\r\n%s" (name, count found,
// expectedCount, every item followed by CR LF).
bool ValidItemCount(std::string_view name, int expectedCount, std::span<const std::string> list,
                    bool quiet = false);

// The value of the item `name` (any case) of a blank-separated parameter text: "name=value",
// a bare "name" (value "TRUE"), blanks inside double quotes kept, "~" read as a blank.
// Empty when there is no such item.
std::string GetParamValue(std::string_view parameterText, std::string_view name);
// The same over items already split (each argument of a command line is one item, whatever
// it holds): the first item named `name` gives the text after its first "=", or "TRUE"
// without one; "~" reads as a blank.
std::string GetParamValue(std::span<const std::string> items, std::string_view name);

}  // namespace zuv
