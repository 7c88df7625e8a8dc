/*
 * Loads libcrypto and libssl by their OpenSSL 3 sonames on the first call to OpenSslLibrary and
 * resolves each entry point into one TOpenSslLibrary table. A failure to load or resolve is stored
 * as text, not thrown, so each later call raises the same error.
 */
#include "engine/openssl_library.h"

#include <string>

#include "engine/shared_library.h"
#include "platform/exception.h"

namespace zuv {

namespace {

struct TLoadedOpenSsl {
  TOpenSslLibrary api{};
  std::string error;  // why it cannot be used; empty when it can
};

TLoadedOpenSsl Load() {
  TLoadedOpenSsl loaded;
  // OpenSSL 3's sonames, the same for every 3.x release.
  TSharedLibrary crypto("libcrypto.so.3");
  TSharedLibrary ssl("libssl.so.3");
  TOpenSslLibrary& api = loaded.api;
  crypto.Resolve("HMAC", api.hmac);
  crypto.Resolve("EVP_sha1", api.evp_sha1);
  crypto.Resolve("EVP_sha512", api.evp_sha512);
  crypto.Resolve("EVP_EncodeBlock", api.evp_encode_block);
  crypto.Resolve("CRYPTO_get_ex_new_index", api.crypto_get_ex_new_index);
  crypto.Resolve("X509_STORE_CTX_get_ex_data", api.x509_store_ctx_get_ex_data);
  crypto.Resolve("X509_STORE_CTX_get_error", api.x509_store_ctx_get_error);
  crypto.Resolve("X509_STORE_CTX_set_error", api.x509_store_ctx_set_error);
  ssl.Resolve("SSL_CTX_set_ex_data", api.ssl_ctx_set_ex_data);
  ssl.Resolve("SSL_CTX_get_ex_data", api.ssl_ctx_get_ex_data);
  ssl.Resolve("SSL_CTX_set_verify", api.ssl_ctx_set_verify);
  ssl.Resolve("SSL_CTX_get_verify_mode", api.ssl_ctx_get_verify_mode);
  ssl.Resolve("SSL_get_SSL_CTX", api.ssl_get_ssl_ctx);
  ssl.Resolve("SSL_get_ex_data_X509_STORE_CTX_idx", api.ssl_get_ex_data_x509_store_ctx_idx);
  // The libcrypto error is kept when both fail; the libssl error is used only when libcrypto
  // reported none.
  loaded.error = !crypto.Error().empty() ? crypto.Error() : ssl.Error();
  return loaded;
}

}  // namespace

const TOpenSslLibrary& OpenSslLibrary() {
  // The function-local static runs Load once, even with concurrent first callers; a failure is
  // never retried.
  static const TLoadedOpenSsl loaded = Load();
  if (!loaded.error.empty()) throw platform::Exception(loaded.error);
  return loaded.api;
}

}  // namespace zuv
