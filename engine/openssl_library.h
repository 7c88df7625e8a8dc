// OpenSSL, loaded when a request is first signed or a TLS check first needs it: a run that
// does neither (the integration mode starting the rater) starts without libcrypto and libssl.
#pragma once

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

namespace zuv {

// The OpenSSL entry points the engine uses, with OpenSSL's own signatures.
struct TOpenSslLibrary {
  // libcrypto
  decltype(&::HMAC) hmac;
  decltype(&::EVP_sha1) evp_sha1;
  decltype(&::EVP_sha512) evp_sha512;
  decltype(&::EVP_EncodeBlock) evp_encode_block;
  decltype(&::CRYPTO_get_ex_new_index) crypto_get_ex_new_index;
  decltype(&::X509_STORE_CTX_get_ex_data) x509_store_ctx_get_ex_data;
  decltype(&::X509_STORE_CTX_get_error) x509_store_ctx_get_error;
  decltype(&::X509_STORE_CTX_set_error) x509_store_ctx_set_error;
  // libssl
  decltype(&::SSL_CTX_set_ex_data) ssl_ctx_set_ex_data;
  decltype(&::SSL_CTX_get_ex_data) ssl_ctx_get_ex_data;
  decltype(&::SSL_CTX_set_verify) ssl_ctx_set_verify;
  decltype(&::SSL_CTX_get_verify_mode) ssl_ctx_get_verify_mode;
  decltype(&::SSL_get_SSL_CTX) ssl_get_ssl_ctx;
  decltype(&::SSL_get_ex_data_X509_STORE_CTX_idx) ssl_get_ex_data_x509_store_ctx_idx;
};

// The libraries, loaded once for the life of the process; raises platform::Exception when they
// cannot be loaded.
const TOpenSslLibrary& OpenSslLibrary();

}  // namespace zuv
