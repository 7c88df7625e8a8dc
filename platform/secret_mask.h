// The values the process holds as secrets (passwords, keys) and the mask that keeps them out
// of every line written to a log or to standard error.
//
// Whoever comes to hold a secret registers it; every writer of log lines passes its text
// through MaskSecrets. A secret is found in every form in which this program, a URL, markup, a
// mail part or a JSON answer may carry it, each character in any of its forms and in any
// letter case ("ß" also as "SS"):
// - as written, "+" for a blank, and "?" for a character the ANSI code page cannot hold;
// - percent-encoded or quoted-printable (soft line breaks anywhere), its UTF-8 bytes or its
//   code-page byte;
// - as an XML or HTML character reference, named (HTML 4's names) or numeric, with or without
//   its ";", also escaped again ("&amp;amp;") or percent-encoded;
// - as a JSON escape: "\u00fc" in either letter case, a surrogate pair beyond the Basic
//   Multilingual Plane, "\"" and the like, also escaped again ("\\u00fc");
// - as bytes shown one character per byte (its UTF-8 bytes, or its code-page byte, read by
//   their codes or as the code page reads them).
// A value of kShortSecretChars characters or more is found whole besides, in Base64 and in
// hexadecimal (secret_encodings.h). A shorter one is masked only where it stands alone (no
// letter or digit of any script right before or after it): masked inside words it would spoil
// every line and give itself away by the holes it leaves. A form that would be nothing but
// question marks (a value the code page holds none of) is left out.
//
// Every occurrence of every secret is found in the text as given, and all they cover is masked:
// where secrets overlap, no piece of either stays. The cost is linear in the text's length,
// whatever its bytes repeat (secret_matcher.h, secret_encodings.h).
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
