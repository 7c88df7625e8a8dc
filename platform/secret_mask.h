// The values the process holds as secrets (passwords, keys) and the mask that keeps them out
// of every line written to a log or to standard error.
//
// Whoever comes to hold a secret registers it; every writer of log lines passes its text
// through MaskSecrets. A secret is found in every form in which this program, a URL, markup
// or a JSON answer may carry it, each character in any of its forms:
// - as written, "+" for a blank, and "?" for a character the ANSI code page cannot hold;
// - percent-encoded (either letter case), its UTF-8 bytes or its ANSI code-page byte;
// - as an XML or HTML character reference, named (HTML 4's names) or numeric, also escaped
//   again ("&amp;amp;") or percent-encoded;
// - as a JSON escape: "\u00fc" in either letter case, a surrogate pair beyond the Basic
//   Multilingual Plane, "\"" and the like, also escaped again ("\\u00fc");
// - as bytes shown one character per byte (its UTF-8 bytes, or its code-page byte, read by
//   their codes or as the code page reads them).
// The whole value is found besides as Base64 of its UTF-8, Latin-1 or code-page bytes at any
// alignment (the whole Base64 word it stands in is masked, as in "Basic dXNlcjpwdw==") and
// as hexadecimal of its UTF-16 units or of its bytes.
// A value of fewer than kShortSecretChars characters is masked only where it stands alone
// (no letter or digit of any script right before or after it): masked inside words it would
// spoil every line and give itself away by the holes it leaves.
//
// Registered values stay until the process ends (a value once held stays secret); they are
// wiped from memory at exit and by ForgetSecrets. Safe to use from any thread.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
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

// Changes whenever a new secret is registered: text masked at an earlier value may hold one
// that is a secret now.
std::uint64_t SecretsGeneration();

// Hands `forward` every secret registered so far at once, and from then on each new one
// before RegisterSecret returns, in the order registered: for a process that masks on behalf
// of this one.
void ForwardSecrets(std::function<void(std::string_view)> forward);

// fork() with the registry held across it, so that the child's copy is whole and no lock in it
// is held by a thread the child does not have.
pid_t ForkKeepingSecrets();

}  // namespace platform
