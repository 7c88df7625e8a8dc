/*
 * Gathers the general routines: reading a version-resource string by key index, starting a process
 * with a desktop-open fallback, making and clearing temporary files, building random GUID text,
 * checking item counts and looking up named parameters. The routines share no state. The text form
 * of GetParamValue splits its input into items and then hands them to the span form, which does
 * the lookup.
 */
#include "foundation/general.h"

#include <fmt/format.h>

#include <array>
#include <random>

#include "platform/exception.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/utf8.h"
#include "platform/version_info.h"

namespace zuv {

namespace {

constexpr int kShowNormal = 1;  // the Windows show code SW_SHOWNORMAL
constexpr std::string_view kVersionTranslation = "040904E4";

}  // namespace

std::string GetVersionInfoValue(std::string_view fileName, int keyIndex) {
  // Both -1 and 10 fall outside kVersionInfoKeys and give an empty string before any indexing.
  if (keyIndex < 0 || keyIndex >= static_cast<int>(kVersionInfoKeys.size())) return {};
  return platform::ReadVersionValue(fileName, kVersionTranslation,
                                    kVersionInfoKeys[static_cast<std::size_t>(keyIndex)]);
}

bool RunProgram(std::string_view programFile, std::string_view commandLine, bool wait) {
  // Only the command line is given to StartProcess, and programFile matters only in the fallback.
  // When waiting, pending events are processed once more after StartProcess returns.
  if (platform::StartProcess(commandLine, wait)) {
    if (wait) platform::ProcessPendingEvents();
    return true;
  }
  // Not a program: let the desktop open it (a document opens in the program for its type).
  // This path never waits.
  const std::string_view file = programFile.empty() ? commandLine : programFile;
  // With programFile "notes.txt" and commandLine "/p", the file is "notes.txt" and the parameters
  // are "/p". With programFile empty, the whole commandLine is the file and no parameters are
  // passed.
  const std::string_view parameters = programFile.empty() ? std::string_view() : commandLine;
  return platform::ShellOpen(file, parameters, {}, kShowNormal) > 32;
}

bool RunProgram(std::string_view commandLine, bool wait) {
  return RunProgram(std::string_view(), commandLine, wait);
}

std::string GetTempFile(std::string_view prefix) {
  // Characters are counted, not bytes, so three multibyte UTF-8 letters still pass.
  if (platform::utf8::CharCount(prefix) > 3)
    throw platform::Exception(
        fmt::format("GetTempFile prefix can be a maximum of 3 characters: {}", prefix));
  return platform::CreateTempFile(platform::TempFolder(), prefix);
}

void DeleteTempFiles(std::string_view mask) {
  const std::string folder = platform::TempFolder();
  for (const platform::FolderEntry& entry : platform::ListFolder(folder, mask)) {
    // Subfolders that match the mask are skipped.
    if (!entry.isDirectory) platform::DeleteFile(folder + entry.name);  // failures ignored
  }
}

std::string NewGUIDString() {
  std::random_device source;
  std::array<unsigned char, 16> bytes{};
  // Each draw fills four bytes, lowest byte first, so four draws fill all 16.
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    const unsigned value = source();
    for (std::size_t k = 0; k < 4; ++k) bytes[i + k] = static_cast<unsigned char>(value >> (8 * k));
  }
  // The low nibble is kept and the high one set, so 0xA7 becomes 0x47. For byte 8, 0xF3 becomes
  // 0xB3.
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4: random
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  std::string text = "{";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Dashes before bytes 4, 6, 8 and 10 give groups of 8-4-4-4-12 hex digits.
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += fmt::format("{:02X}", bytes[i]);
  }
  text += '}';
  return text;
}

bool ValidItemCount(std::string_view name, int expectedCount, std::span<const std::string> list,
                    bool quiet) {
  // A negative expectedCount never matches, even against an empty list.
  if (list.size() == static_cast<std::size_t>(expectedCount) && expectedCount >= 0) return true;
  if (quiet) return false;
  std::string items;
  for (const std::string& item : list) {
    items += item;
    items += "\r\n";
  }
  throw platform::Exception(fmt::format("{}: {} items found but {} expected.\r\n{}", name,
                                        list.size(), expectedCount, items));
}

std::string GetParamValue(std::string_view parameterText, std::string_view name) {
  // Blanks inside double quotes become "~" so that a quoted item stays one item.
  std::string marked;
  bool inQuotes = false;
  // The quote characters themselves are dropped, so `P="a b" x` becomes `P=a~b x`.
  for (const char c : parameterText) {
    if (c == '"') {
      inQuotes = !inQuotes;
    } else if (c == ' ' && inQuotes) {
      marked += '~';
    } else {
      marked += c;
    }
  }

  std::vector<std::string> items;
  std::size_t pos = 0;
  // A space or any control character separates items.
  const auto isSeparator = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (pos < marked.size()) {
    while (pos < marked.size() && isSeparator(marked[pos])) ++pos;
    const std::size_t start = pos;
    while (pos < marked.size() && !isSeparator(marked[pos])) ++pos;
    if (start == pos) break;
    items.push_back(marked.substr(start, pos - start));
  }
  return GetParamValue(items, name);
}

std::string GetParamValue(std::span<const std::string> items, std::string_view name) {
  std::string value;
  for (const std::string& item : items) {
    const std::size_t equals = item.find('=');
    // With no "=", find gives npos, so substr keeps the whole item as the name. Among "x=1" and
    // "X=2", the first one wins and gives "1".
    if (!platform::utf8::SameTextAscii(std::string_view(item).substr(0, equals), name)) continue;
    value = equals == std::string::npos ? std::string("TRUE") : item.substr(equals + 1);
    break;
  }
  // Every "~" becomes a blank, including any that were in the text already.
  for (char& c : value)
    if (c == '~') c = ' ';
  return value;
}

}  // namespace zuv
