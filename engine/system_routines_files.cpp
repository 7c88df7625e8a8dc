// Files and folders, INI files, the registry read, program starts, the standard dialogs,
// ACORD formatting, the text scrambler, temporary files and path arithmetic.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <optional>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "engine/system_routines.h"
#include "foundation/acord_format.h"
#include "foundation/general.h"
#include "foundation/scrambler.h"
#include "foundation/str_utils.h"
#include "platform/codepage.h"
#include "platform/convert.h"
#include "platform/date_time.h"
#include "platform/dialogs.h"
#include "platform/exception.h"
#include "platform/files.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/text_trim.h"
#include "platform/utf8.h"

namespace zuv {

namespace {

// Relative names in the "folder" routines resolve against the program's folder; the folder
// stays current afterwards. A failure to change it is of no consequence here.
void UseProgramFolder() { (void)platform::SetCurrentDir(platform::ProgramFolder()); }

bool IsTrueWord(std::string_view text) { return platform::utf8::SameTextAscii(text, "true"); }

// Stored folder paths come back without their final backslash. Only "\" goes: a value such
// as a URL keeps its final "/".
std::string WithoutTrailingBackslash(std::string text) {
  if (!text.empty() && text.back() == '\\') text.pop_back();
  return text;
}

// The class library's comma text: items joined by commas; an item holding a blank, a control
// character, a comma or a double quote is quoted, its inner quotes doubled.
std::string CommaText(const std::vector<std::string>& items) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ',';
    const std::string& item = items[i];
    bool quote = false;
    for (char c : item)
      if (static_cast<unsigned char>(c) <= ' ' || c == ',' || c == '"') quote = true;
    if (!quote) {
      out += item;
      continue;
    }
    out += '"';
    for (char c : item) {
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
  return out;
}

// The last-write time in the two-second steps of the file-date form.
platform::DateTime TwoSecondStep(platform::DateTime value) {
  std::int64_t ms = platform::DateTimeToMilliseconds(value);
  const std::int64_t step = 2000;
  ms -= ((ms % step) + step) % step;
  return platform::MillisecondsToDateTime(ms);
}

}  // namespace

// --- Files and folders

std::string TzuvIISystem_cpII::DirFileExists(const std::string&, const TStringList& p) {
  UseProgramFolder();
  return BoolToNumStr(platform::PathExists(p[0]));
}

std::string TzuvIISystem_cpII::DeleteFile(const std::string&, const TStringList& p) {
  UseProgramFolder();
  return BoolToNumStr(platform::DeleteFile(p[0]));
}

std::string TzuvIISystem_cpII::RenameFile(const std::string&, const TStringList& p) {
  UseProgramFolder();
  return BoolToNumStr(platform::RenameFile(p[0], p[1]));
}

std::string TzuvIISystem_cpII::CopyFile(const std::string&, const TStringList& p) {
  UseProgramFolder();
  return BoolToNumStr(platform::CopyFile(p[0], p[1], IsTrueWord(p[2])));
}

std::string TzuvIISystem_cpII::ForceDirectories(const std::string&, const TStringList& p) {
  // An empty path fails with the platform's error.
  return BoolToNumStr(platform::ForceDirectories(p[0]));
}

std::string TzuvIISystem_cpII::LoadFromFile(const std::string&, const TStringList& p) {
  UseProgramFolder();
  if (!platform::FileExists(p[0])) return {};
  return platform::AnsiToUtf8(platform::ReadFileBytes(p[0]));
}

std::string TzuvIISystem_cpII::SaveToFile(const std::string&, const TStringList& p) {
  UseProgramFolder();
  const std::string bytes = platform::Utf8ToAnsi(p[1]);
  // A failed write leaves the previous file whole.
  platform::WriteFileAtomically(p[0], bytes);
  return std::to_string(bytes.size());
}

std::string TzuvIISystem_cpII::AppendToFile(const std::string&, const TStringList& p) {
  UseProgramFolder();
  const std::string bytes = platform::Utf8ToAnsi(p[1]);
  platform::AppendFileBytes(p[0], bytes);
  return std::to_string(bytes.size());
}

std::string TzuvIISystem_cpII::FileDateStr(const std::string&, const TStringList& p) {
  const std::optional<platform::DateTime> age = platform::FileAge(p[0]);
  // The file-date form of a missing file does not convert to a date.
  if (!age) throw platform::ConvertError("Invalid argument to date encode");
  return FormatDateUS(p[1], TwoSecondStep(*age));
}

// --- INI files and registry (a bare INI file name names a file in the Windows folder)

std::string TzuvIISystem_cpII::GetIniSectionCount(const std::string&, const TStringList& p) {
  UseProgramFolder();
  return std::to_string(platform::ProfileReadSections(p[0]).size());
}

std::string TzuvIISystem_cpII::GetIniSectionByIndex(const std::string&, const TStringList& p) {
  UseProgramFolder();
  std::int32_t index = 0;
  if (!platform::TryStrToInt(p[1], index) || index < 0) return {};
  const std::vector<std::string> sections = platform::ProfileReadSections(p[0]);
  if (static_cast<std::size_t>(index) >= sections.size()) return {};
  return platform::Trim(sections[static_cast<std::size_t>(index)]);
}

std::string TzuvIISystem_cpII::GetIniValue(const std::string&, const TStringList& p) {
  UseProgramFolder();
  return WithoutTrailingBackslash(platform::ProfileReadString(p[0], p[1], p[2], p[3]));
}

std::string TzuvIISystem_cpII::GetIniNameValuesCount(const std::string&, const TStringList& p) {
  UseProgramFolder();
  return std::to_string(platform::ProfileReadSectionValues(p[0], p[1]).size());
}

std::string TzuvIISystem_cpII::GetIniNameValues(const std::string&, const TStringList& p) {
  UseProgramFolder();
  std::vector<std::string> lines;
  for (const auto& [name, value] : platform::ProfileReadSectionValues(p[0], p[1]))
    lines.push_back(name + "=" + value);
  return CommaText(lines);
}

std::string TzuvIISystem_cpII::SetIniValue(const std::string&, const TStringList& p) {
  UseProgramFolder();
  // A lost write must not look like a stored value.
  if (!platform::ProfileWriteString(p[0], p[1], p[2], p[3]))
    throw platform::Exception(fmt::format("Unable to write to {}", p[0]));
  return p[3];
}

std::string TzuvIISystem_cpII::GetRegValue(const std::string&, const TStringList& p) {
  platform::RegistryKey key;
  if (!key.Open(platform::RegistryRoot::LocalMachine, p[0] + p[1], true)) return {};
  std::string value = key.ReadString(p[2]).value_or(std::string());
  if (value.empty()) value = p[3];
  return WithoutTrailingBackslash(std::move(value));
}

// --- Programs and dialogs

std::string TzuvIISystem_cpII::RunProgram(const std::string&, const TStringList& p) {
  (void)::zuv::RunProgram(p[0], IsTrueWord(p[1]));
  return {};
}

std::string TzuvIISystem_cpII::Sleep(const std::string&, const TStringList& p) {
  const std::int32_t ms = platform::StrToInt(p[0]);
  // A negative time would be an endless wait on the original platform; it waits for nothing.
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  return {};
}

std::string TzuvIISystem_cpII::ShowMessage(const std::string&, const TStringList& p) {
  platform::MessageRequest request;
  request.text = p[0];
  request.type = platform::MsgDlgType::Custom;
  request.buttons = platform::mbOK;
  request.defaultButton = platform::mbOK;
  (void)platform::Dialogs().ShowMessage(request);
  return {};
}

std::string TzuvIISystem_cpII::InputBox(const std::string&, const TStringList& p) {
  std::string value = p[2];
  if (!platform::Dialogs().InputQuery(p[0], p[1], value)) return {};
  return value;
}

std::string TzuvIISystem_cpII::OpenDialog(const std::string&, const TStringList& p) {
  platform::OpenFileRequest request{p[0], p[1], p[2], p[3]};
  std::string fileName;
  if (!platform::Dialogs().OpenFile(request, fileName)) return {};
  return fileName;
}

// --- Formatting and the text scrambler

std::string TzuvIISystem_cpII::FormatIn(const std::string&, const TStringList& p) {
  return FormatToACORDXML(p[0], p[1]);
}

std::string TzuvIISystem_cpII::FormatOut(const std::string&, const TStringList& p) {
  return fmt::format("{} not implemented yet. {} {}", "FormatOut", p[0], p[1]);
}

std::string TzuvIISystem_cpII::EncryptText(const std::string&, const TStringList& p) {
  return ::zuv::EncryptText(p[0]);
}

std::string TzuvIISystem_cpII::DecryptText(const std::string&, const TStringList& p) {
  return ::zuv::DecryptText(p[0]);
}

std::string TzuvIISystem_cpII::EncryptTextNoSpace(const std::string&, const TStringList& p) {
  return ::zuv::EncryptTextNoSpace(p[0]);
}

std::string TzuvIISystem_cpII::DecryptTextNoSpace(const std::string&, const TStringList& p) {
  return ::zuv::DecryptTextNoSpace(p[0]);
}

// --- Temporary files and paths

std::string TzuvIISystem_cpII::GetTempFile(const std::string&, const TStringList& p) {
  return ::zuv::GetTempFile(p[0]);
}

std::string TzuvIISystem_cpII::DeleteTempFiles(const std::string&, const TStringList& p) {
  ::zuv::DeleteTempFiles(p[0]);
  return {};
}

std::string TzuvIISystem_cpII::ExtractFilePath(const std::string&, const TStringList& p) {
  return platform::ExtractFilePath(p[0]);
}

std::string TzuvIISystem_cpII::ExtractFileName(const std::string&, const TStringList& p) {
  return platform::ExtractFileName(p[0]);
}

std::string TzuvIISystem_cpII::ExpandFileName(const std::string&, const TStringList& p) {
  return platform::ExpandFileName(p[0]);
}

std::string TzuvIISystem_cpII::ChangeFileExt(const std::string&, const TStringList& p) {
  return platform::ChangeFileExt(p[0], p[1]);
}

}  // namespace zuv
