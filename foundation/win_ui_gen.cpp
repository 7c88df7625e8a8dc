#include "foundation/win_ui_gen.h"

#include "foundation/str_utils.h"
#include "platform/dialogs.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/process.h"

namespace zuv {

namespace {

// Shows the default cursor for its lifetime and puts the previous one back, also when the
// dialog raises.
class DefaultCursorScope {
 public:
  DefaultCursorScope() : saved_(platform::GetScreenCursor()) {
    platform::SetScreenCursor(platform::ScreenCursor::Default);
  }
  ~DefaultCursorScope() { platform::SetScreenCursor(saved_); }
  DefaultCursorScope(const DefaultCursorScope&) = delete;
  DefaultCursorScope& operator=(const DefaultCursorScope&) = delete;

 private:
  platform::ScreenCursor saved_;
};

}  // namespace

bool ConfirmDialog(std::string_view message) {
  DefaultCursorScope cursor;
  platform::MessageRequest request;
  request.text = std::string(message);  // the dialog service shows it as written
  request.type = platform::MsgDlgType::Confirmation;
  request.buttons = platform::mbYes | platform::mbNo;
  request.defaultButton = platform::mbYes;
  return platform::Dialogs().ShowMessage(request) == platform::ModalResult::Yes;
}

int ShellExecuteFile(std::string_view file, std::string_view parameters,
                     std::string_view directory, int showCommand) {
  return platform::ShellOpen(file, parameters, directory, showCommand);
}

int ShellExecuteSimple(std::string_view file, std::string_view parameters, int showCommand) {
  return ShellExecuteFile(file, parameters, {}, showCommand);
}

std::string ExpandEnvironmentText(std::string_view text) {
  if (text.find('%') == std::string_view::npos) return std::string(text);
  std::string result;
  std::string pending;
  int signs = 0;
  // "%" is ASCII, so walking the bytes never splits a character that matters.
  for (const char c : text) {
    if (c == '%') ++signs;
    if (signs == 0) {
      result += c;
      pending.clear();
    } else if (signs == 1) {
      pending += c;
    } else {
      pending += c;
      const std::string name = pending.substr(1, pending.size() - 2);
      if (!name.empty()) {
        if (auto value = platform::GetEnvVar(name)) pending = *value;
      }
      result += pending;
      pending.clear();
      signs = 0;
    }
  }
  result += pending;
  return result;
}

std::string GetLocalAppDataFolder() {
  std::string folder = platform::LocalAppDataFolder();
  AddTrailingBackslash(folder);
  return folder;
}

std::string GetMakerDataFolder() {
  std::string folder = GetLocalAppDataFolder() + "Harwelt Software";
  AddTrailingBackslash(folder);
  // A fresh account may lack the application-data folder itself, so make the parents too.
  // A failure is left to the caller's later file access.
  if (!platform::DirectoryExists(folder)) platform::ForceDirectories(folder);
  return folder;
}

}  // namespace zuv
