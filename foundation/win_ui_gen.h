// Shell and user-interface helpers: a Yes/No confirmation box, opening a document or
// program through the desktop, expanding environment variables, the per-user data folders.
#pragma once

#include <string>
#include <string_view>

namespace zuv {

// Shows a Yes/No confirmation box with the message as written (one "&" reads as one "&")
// and the default cursor;
// the screen cursor is restored afterwards. True only for Yes.
bool ConfirmDialog(std::string_view message);

// Opens file with the desktop's default action; returns the opener's value (above 32 on
// success), unchecked.
int ShellExecuteFile(std::string_view file, std::string_view parameters,
                     std::string_view directory, int showCommand);
int ShellExecuteSimple(std::string_view file, std::string_view parameters, int showCommand);

// Each %NAME% replaced by the value of the environment variable NAME (any case); unknown
// names, "%%" and an unclosed "%" stay as written; values are not expanded again.
std::string ExpandEnvironmentText(std::string_view text);

// The user's local application-data folder, ending with one separator.
std::string GetLocalAppDataFolder();
// GetLocalAppDataFolder + "Harwelt Software" + separator, created when missing.
std::string GetMakerDataFolder();

}  // namespace zuv
