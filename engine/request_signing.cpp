/*
 * Builds the text that a request signature covers, computes its HMAC in Base64 through the OpenSSL
 * library wrapper, and holds the process-wide signing key. The key lives in one function-local
 * SecretText guarded by gKeyMutex. SetRequestSigningKey replaces it, and SignWithRequestKey reads
 * it, falling back to the environment variable when it is empty. Each copy of a key held here is
 * overwritten with explicit_bzero before its storage is released.
 */
#include "engine/request_signing.h"

#include <string.h>

#include <limits>
#include <mutex>
#include <optional>

#include "engine/openssl_library.h"
#include "platform/environment.h"
#include "platform/exception.h"
#include "platform/secret_mask.h"
#include "platform/utf8.h"

namespace zuv {

namespace {

// The key text, wiped from memory when it is replaced or the process ends.
class SecretText {
 public:
  SecretText() = default;
  SecretText(const SecretText&) = delete;
  SecretText& operator=(const SecretText&) = delete;
  ~SecretText() { Wipe(); }

  void Assign(std::string_view text) {
    // Wiping before assigning matters when the new key is shorter: the string may reuse its
    // buffer, and the old key's tail would otherwise stay in the unused capacity.
    Wipe();
    value_.assign(text);
  }
  const std::string& Value() const { return value_; }

 private:
  void Wipe() {
    // explicit_bzero is used rather than memset because the compiler may not drop it, even though
    // the string is cleared straight after.
    if (!value_.empty()) explicit_bzero(value_.data(), value_.size());
    value_.clear();
  }
  std::string value_;
};

std::mutex gKeyMutex;
SecretText& KeyStore() {
  // A function-local static is built on first use, so the store exists before any caller reaches
  // it.
  static SecretText key;
  return key;
}

bool IsKeyForm(std::string_view key) {
  // Only the exact form passes, 32 characters of 0-9 and a-f, so the same digits in upper case are
  // rejected.
  if (key.size() != 32) return false;
  for (char c : key)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

const char kKeyFormMessage[] =
    "The request signing key must be 32 lower-case hexadecimal characters.";

}  // namespace

std::string RequestTextToSign(std::string_view a1, std::string_view a2, std::string_view a3,
                              std::string_view a4, std::string_view a5, std::string_view a6) {
  std::string text;
  text.reserve(a1.size() + a2.size() + a3.size() + a4.size() + a5.size() + a6.size() + 6);
  text += platform::utf8::AsciiUpperCase(a1);
  text += '\n';
  text += platform::utf8::AsciiLowerCase(a2);
  text += '\n';
  text += platform::utf8::AsciiLowerCase(a3);
  text += '\n';
  text += a4;
  text += '\n';
  text += a5;
  text += '\n';
  if (!a6.empty()) {
    text += a6;
    text += '\n';
  }
  return text;
}

std::string HmacBase64(THmacHash hash, std::string_view key, std::string_view message) {
  if (key.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    throw platform::Exception("HMAC key too long");
  const TOpenSslLibrary& openssl = OpenSslLibrary();
  const EVP_MD* md = hash == THmacHash::Sha1 ? openssl.evp_sha1() : openssl.evp_sha512();
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int macLength = 0;
  // A null digest and a failed HMAC call raise the same error, which names the hash but never the
  // key.
  if (!md || !openssl.hmac(md, key.data(), static_cast<int>(key.size()),
                   reinterpret_cast<const unsigned char*>(message.data()), message.size(), mac,
                   &macLength))
    throw platform::Exception(hash == THmacHash::Sha1 ? "HMAC-SHA1 is not available"
                                                      : "HMAC-SHA512 is not available");
  // Four characters per three bytes, rounded up, plus the terminating zero.
  std::string encoded(((macLength + 2) / 3) * 4 + 1, '\0');
  // For SHA-512 macLength is 64, so the buffer is ((64+2)/3)*4+1 = 89 and the encoder returns 88;
  // for SHA-1 the 20 bytes give 29 and 28.
  const int length = openssl.evp_encode_block(reinterpret_cast<unsigned char*>(encoded.data()), mac,
                                     static_cast<int>(macLength));
  // The raw MAC is wiped from the stack before the result is returned.
  explicit_bzero(mac, sizeof mac);
  // Resizing to the returned length drops the terminating zero that was counted in the buffer
  // size.
  encoded.resize(static_cast<std::size_t>(length));
  return encoded;
}

void SetRequestSigningKey(std::string_view key) {
  // The form is checked before the lock is taken, so a rejected key leaves the stored one
  // untouched; the empty text passes and clears the store.
  if (!key.empty() && !IsKeyForm(key)) throw platform::Exception(kKeyFormMessage);
  platform::RegisterSecret(key);
  std::lock_guard<std::mutex> lock(gKeyMutex);
  KeyStore().Assign(key);
}

std::string SignWithRequestKey(THmacHash hash, std::string_view message) {
  {
    std::lock_guard<std::mutex> lock(gKeyMutex);
    // HmacBase64 runs while the lock is held, so a concurrent SetRequestSigningKey cannot wipe the
    // key in the middle of its use.
    if (!KeyStore().Value().empty()) return HmacBase64(hash, KeyStore().Value(), message);
  }
  SecretText key;
  {
    // The environment is read outside the lock. Its value is copied into a local SecretText and
    // registered as a secret, then the environment copy is zeroed, leaving only the local, which
    // is wiped when it goes out of scope.
    std::optional<std::string> fromEnvironment = platform::GetEnvVar(kSigningKeyVariable);
    if (fromEnvironment) {
      key.Assign(*fromEnvironment);
      platform::RegisterSecret(key.Value());
      explicit_bzero(fromEnvironment->data(), fromEnvironment->size());
    }
  }
  if (key.Value().empty())
    throw platform::Exception(std::string("No request signing key is set (environment variable ") +
                              kSigningKeyVariable + ").");
  // An environment key of the wrong form raises the same message as SetRequestSigningKey, without
  // quoting the value.
  if (!IsKeyForm(key.Value())) throw platform::Exception(kKeyFormMessage);
  return HmacBase64(hash, key.Value(), message);
}

}  // namespace zuv
