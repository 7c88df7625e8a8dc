// The values the process holds as secrets (passwords, keys) and the mask that keeps them out
// of every line written to a log or to standard error.
//
// Whoever comes to hold a secret registers it; every writer of log lines passes its text
// through MaskSecrets. A secret is found as written and as markup or a URL would carry it:
// XML and HTML character references (also escaped again, "&amp;amp;"), percent-encoding,
// "+" for a blank, and the UTF-8 bytes of a character shown one character per byte. A value
// of fewer than kShortSecretChars characters is masked only where it stands alone (no letter
// or digit right before or after it): masked inside words it would spoil every line and give
// itself away by the holes it leaves.
//
// Registered values stay until the process ends (a value once held stays secret); they are
// wiped from memory at exit and by ForgetSecrets. Safe to use from any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

inline constexpr std::string_view kSecretMask = "********";
inline constexpr std::size_t kShortSecretChars = 4;

// Registers a secret (empty text: nothing). Registering a value twice keeps one copy.
void RegisterSecret(std::string_view value);
// `text` with every registered secret, in any of the forms above, replaced by kSecretMask.
std::string MaskSecrets(std::string_view text);
// Writes the masked line and a line break to standard error, flushed.
void WriteErrorLine(std::string_view line);
// Wipes and forgets every registered secret.
void ForgetSecrets();

}  // namespace platform
