// Request signing for scripts: the text to sign built from a request's parts, its HMAC
// (SHA-1 or SHA-512) in Base64, and the process-wide signing key.
//
// The key is a secret: it is held only in memory, never logged, and never named in an
// error message.
#pragma once

#include <string>
#include <string_view>

namespace zuv {

enum class THmacHash { Sha1, Sha512 };

// The text to sign: method upper-cased, the next two parts lower-cased (ASCII letters only),
// the fourth and fifth unchanged, each followed by LF; a non-empty sixth part is appended
// with its own LF.
std::string RequestTextToSign(std::string_view a1, std::string_view a2, std::string_view a3,
                              std::string_view a4, std::string_view a5, std::string_view a6);

// HMAC (RFC 2104) of message under key, in Base64 with "=" fill and no line breaks.
// Raises platform::Exception when the crypto library fails.
std::string HmacBase64(THmacHash hash, std::string_view key, std::string_view message);

// Environment variable read for the key when the program has set none.
inline constexpr const char* kSigningKeyVariable = "ZUV_SIGNING_KEY";

// Sets the process-wide signing key: exactly 32 lower-case hexadecimal characters, used as
// those 32 bytes of text. Anything else raises platform::Exception and keeps the previous key.
// An empty text removes the key.
void SetRequestSigningKey(std::string_view key);
// HmacBase64 under the key set by the program, else the one in ZUV_SIGNING_KEY. Raises
// platform::Exception when neither holds a key of the required form.
std::string SignWithRequestKey(THmacHash hash, std::string_view message);

}  // namespace zuv
