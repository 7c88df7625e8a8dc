// The program's own settings: layers "Upvexd.xml" (shipped) and "Upvexa.xml" in the program's
// Data folder and "Upvexu.xml" in the maker's data folder, section "Program".
//
// RequestSigningKey holds the key that signs carrier requests, in the text scrambler's form.
// It is handed to the engine at start and never logged or shown; empty or missing means the
// program sets no key (the engine then takes ZUV_SIGNING_KEY from the environment).
#pragma once

#include <string>
#include <string_view>

namespace zuv {

inline constexpr std::string_view kProgramSettingsBase = "Data\\Upvex";
inline constexpr std::string_view kProgramSection = "Program";
inline constexpr std::string_view kRequestSigningKeyItem = "RequestSigningKey";

// Reads the signing key from the settings beside the program in `programFolder` and sets it
// as the process's request-signing key. Returns what the user should be told when the
// settings or the key cannot be used (never the key itself), empty text when all is well.
// Without the shipped default layer nothing is read and no key is set.
std::string ApplyRequestSigningKey(std::string_view programFolder);

}  // namespace zuv
