#include "engine/http_client.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>

#include "engine/curl_library.h"
#include "engine/openssl_library.h"
#include "platform/utf8.h"

namespace zuv {

namespace {

struct CurlEasyDeleter {
  void operator()(CURL* h) const { CurlLibrary().easy_cleanup(h); }
};
struct CurlSlistDeleter {
  void operator()(curl_slist* l) const { CurlLibrary().slist_free_all(l); }
};
struct CurlMimeDeleter {
  void operator()(curl_mime* m) const { CurlLibrary().mime_free(m); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;
using CurlSlist = std::unique_ptr<curl_slist, CurlSlistDeleter>;
using CurlMime = std::unique_ptr<curl_mime, CurlMimeDeleter>;

// --- Certificate errors to ignore, kept on the TLS context for the verify callback. These run
// only for a request that set them up, which loaded OpenSSL first.

int CertIgnoreIndex() {
  static const int index =
      OpenSslLibrary().crypto_get_ex_new_index(CRYPTO_EX_INDEX_SSL_CTX, 0, nullptr, nullptr, nullptr, nullptr);
  return index;
}

unsigned CertErrorFlag(int error) {
  switch (error) {
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_CERT_UNTRUSTED:
      return kCertIgnoreUnknownCA;
    case X509_V_ERR_CERT_HAS_EXPIRED:
    case X509_V_ERR_CERT_NOT_YET_VALID:
      return kCertIgnoreDate;
    case X509_V_ERR_INVALID_PURPOSE:
      return kCertIgnoreWrongUsage;
    default:
      return 0;  // never ignored
  }
}

int VerifyCallback(int preverifyOk, X509_STORE_CTX* store) {
  if (preverifyOk) return 1;
  const TOpenSslLibrary& openssl = OpenSslLibrary();
  auto* ssl = static_cast<SSL*>(
      openssl.x509_store_ctx_get_ex_data(store, openssl.ssl_get_ex_data_x509_store_ctx_idx()));
  if (ssl == nullptr) return 0;
  const auto ignore = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(
      openssl.ssl_ctx_get_ex_data(openssl.ssl_get_ssl_ctx(ssl), CertIgnoreIndex())));
  const unsigned flag = CertErrorFlag(openssl.x509_store_ctx_get_error(store));
  if (flag == 0 || (ignore & flag) == 0) return 0;
  // Cleared, so that the handshake's verify result reports only errors not ignored.
  openssl.x509_store_ctx_set_error(store, X509_V_OK);
  return 1;
}

CURLcode SslContextFunction(CURL*, void* sslctx, void* userptr) {
  const TOpenSslLibrary& openssl = OpenSslLibrary();
  auto* ctx = static_cast<SSL_CTX*>(sslctx);
  openssl.ssl_ctx_set_ex_data(ctx, CertIgnoreIndex(), userptr);
  openssl.ssl_ctx_set_verify(ctx, openssl.ssl_ctx_get_verify_mode(ctx), VerifyCallback);
  return CURLE_OK;
}

// --- Transfer callbacks

struct Transfer {
  CURL* handle = nullptr;
  THttpResponse response;
  long sendTimeoutMs = 0;
  long receiveTimeoutMs = 0;
  bool stalled = false;
  curl_off_t lastUp = -1;
  std::chrono::steady_clock::time_point lastMove = std::chrono::steady_clock::now();

  void Moved() { lastMove = std::chrono::steady_clock::now(); }
};

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  t.response.body.append(data, size * count);
  t.Moved();
  return size * count;
}

std::string_view TrimLineEnd(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  return line;
}

size_t WriteHeader(char* data, size_t size, size_t count, void* user) {
  static_cast<Transfer*>(user)->Moved();  // an answer byte, as much as one of the body
  auto& response = static_cast<Transfer*>(user)->response;
  const std::string_view line = TrimLineEnd(std::string_view(data, size * count));
  if (line.starts_with("HTTP/")) {
    // A new answer (after a redirect, a continue or an authentication challenge).
    response.headerLines.clear();
    response.statusLine = std::string(line);
    response.statusText.clear();
    const auto code = line.find(' ');
    if (code != std::string_view::npos) {
      const auto text = line.find(' ', code + 1);
      if (text != std::string_view::npos) response.statusText = std::string(line.substr(text + 1));
    }
  } else if (!line.empty()) {
    response.headerLines.emplace_back(line);
  }
  return size * count;
}

// Ends a connected exchange that pauses too long: while the body goes out, the send limit
// counts from the last byte sent; once it is out (or there is none), the receive limit counts
// from then or from the last answer byte. The connect limit is libcurl's own.
int TransferInfo(void* user, curl_off_t, curl_off_t, curl_off_t ultotal, curl_off_t ulnow) {
  auto& t = *static_cast<Transfer*>(user);
  curl_off_t connected = 0;
  CurlLibrary().easy_getinfo(t.handle, CURLINFO_CONNECT_TIME_T, &connected);
  if (connected == 0 || ulnow != t.lastUp) {
    t.lastUp = ulnow;
    t.Moved();
    return 0;
  }
  const bool sending = ultotal > 0 && ulnow < ultotal;
  const long limit = sending ? t.sendTimeoutMs : t.receiveTimeoutMs;
  if (limit > 0 && std::chrono::steady_clock::now() - t.lastMove > std::chrono::milliseconds(limit)) {
    t.stalled = true;
    return 1;  // aborts the transfer
  }
  return 0;
}

void Check(CURLcode code) {
  if (code != CURLE_OK) throw EHttpError(CurlLibrary().easy_strerror(code));
}

CurlMime BuildForm(CURL* handle, const std::vector<THttpFormPart>& parts) {
  const TCurlLibrary& curl = CurlLibrary();
  CurlMime mime(curl.mime_init(handle));
  if (!mime) throw EHttpError("Out of memory");
  for (const auto& part : parts) {
    curl_mimepart* p = curl.mime_addpart(mime.get());
    if (p == nullptr) throw EHttpError("Out of memory");
    Check(curl.mime_name(p, part.name.c_str()));
    Check(curl.mime_data(p, part.data.data(), part.data.size()));
    if (!part.fileName.empty()) Check(curl.mime_filename(p, part.fileName.c_str()));
    if (!part.contentType.empty()) Check(curl.mime_type(p, part.contentType.c_str()));
  }
  return mime;
}

std::mutex& TraceMutex() {
  static std::mutex mutex;
  return mutex;
}

std::function<void(const THttpRequest&)>& Trace() {
  static std::function<void(const THttpRequest&)> trace;
  return trace;
}

void TraceRequest(const THttpRequest& request) {
  std::function<void(const THttpRequest&)> trace;
  {
    std::lock_guard lock(TraceMutex());
    trace = Trace();
  }
  if (trace) trace(request);
}

}  // namespace

bool IsHttpToken(std::string_view text) {
  static constexpr std::string_view kPunctuation = "!#$%&'*+-.^_`|~";
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           kPunctuation.find(c) != std::string_view::npos;
  });
}

void SetHttpRequestTrace(std::function<void(const THttpRequest&)> trace) {
  std::lock_guard lock(TraceMutex());
  Trace() = std::move(trace);
}

std::string THttpResponse::Header(std::string_view name) const {
  for (const auto& line : headerLines) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    if (!platform::utf8::SameTextAscii(std::string_view(line).substr(0, colon), name)) continue;
    std::string_view value = std::string_view(line).substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    return std::string(value);
  }
  return {};
}

THttpResponse PerformHttpRequest(const THttpRequest& request) {
  // The method goes onto the request line as it is: anything but a token could add lines.
  if (!IsHttpToken(request.method)) throw platform::Exception("The parameter is incorrect.");
  TraceRequest(request);
  const TCurlLibrary& curl = CurlLibrary();
  CurlEasy easy(curl.easy_init());
  if (!easy) throw EHttpError("Cannot start an HTTP request");
  CURL* h = easy.get();

  Transfer transfer;
  transfer.handle = h;
  transfer.sendTimeoutMs = request.sendTimeoutMs;
  transfer.receiveTimeoutMs = request.receiveTimeoutMs;
  char errorText[CURL_ERROR_SIZE] = {};

  Check(curl.easy_setopt(h, CURLOPT_ERRORBUFFER, errorText));
  Check(curl.easy_setopt(h, CURLOPT_URL, request.url.c_str()));
  Check(curl.easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https"));
  Check(curl.easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https"));
  Check(curl.easy_setopt(h, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1));
  Check(curl.easy_setopt(h, CURLOPT_NOSIGNAL, 1L));
  Check(curl.easy_setopt(h, CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L));
  Check(curl.easy_setopt(h, CURLOPT_MAXREDIRS, 10L));
  Check(curl.easy_setopt(h, CURLOPT_WRITEFUNCTION, WriteBody));
  Check(curl.easy_setopt(h, CURLOPT_WRITEDATA, &transfer));
  Check(curl.easy_setopt(h, CURLOPT_HEADERFUNCTION, WriteHeader));
  Check(curl.easy_setopt(h, CURLOPT_HEADERDATA, &transfer));

  // TLS: verified unless the request names the errors to ignore.
  Check(curl.easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L));
  Check(curl.easy_setopt(h, CURLOPT_SSL_VERIFYHOST,
                         (request.ignoreCertErrors & kCertIgnoreCommonName) ? 0L : 2L));
  const unsigned chainIgnore = request.ignoreCertErrors & (kCertIgnoreUnknownCA | kCertIgnoreDate |
                                                           kCertIgnoreWrongUsage);
  if (chainIgnore != 0) {
    (void)CertIgnoreIndex();  // loads OpenSSL here, where a failure can be raised
    Check(curl.easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, SslContextFunction));
    Check(curl.easy_setopt(h, CURLOPT_SSL_CTX_DATA,
                           reinterpret_cast<void*>(static_cast<std::uintptr_t>(chainIgnore))));
  }

  if (request.connectTimeoutMs > 0)
    Check(curl.easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, request.connectTimeoutMs));
  if (request.sendTimeoutMs > 0 || request.receiveTimeoutMs > 0) {
    Check(curl.easy_setopt(h, CURLOPT_XFERINFOFUNCTION, TransferInfo));
    Check(curl.easy_setopt(h, CURLOPT_XFERINFODATA, &transfer));
    Check(curl.easy_setopt(h, CURLOPT_NOPROGRESS, 0L));
  }

  if (!request.user.empty()) {
    Check(curl.easy_setopt(h, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC)));
    Check(curl.easy_setopt(h, CURLOPT_USERNAME, request.user.c_str()));
    Check(curl.easy_setopt(h, CURLOPT_PASSWORD, request.password.c_str()));
  }

  // Method and body.
  CurlMime form;
  if (request.multipart) {
    form = BuildForm(h, request.formParts);
    Check(curl.easy_setopt(h, CURLOPT_MIMEPOST, form.get()));
  } else if (platform::utf8::SameTextAscii(request.method, "GET")) {
    Check(curl.easy_setopt(h, CURLOPT_HTTPGET, 1L));
  } else if (platform::utf8::SameTextAscii(request.method, "HEAD")) {
    Check(curl.easy_setopt(h, CURLOPT_NOBODY, 1L));
  } else {
    Check(curl.easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size())));
    Check(curl.easy_setopt(h, CURLOPT_COPYPOSTFIELDS, request.body.c_str()));
  }
  if (!platform::utf8::SameTextAscii(request.method, "GET") &&
      !platform::utf8::SameTextAscii(request.method, "HEAD") &&
      !platform::utf8::SameTextAscii(request.method, "POST"))
    Check(curl.easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str()));

  CurlSlist headers;
  auto addHeader = [&headers, &curl](const std::string& line) {
    curl_slist* next = curl.slist_append(headers.get(), line.c_str());
    if (next == nullptr) throw EHttpError("Out of memory");
    (void)headers.release();
    headers.reset(next);
  };
  addHeader("Expect:");  // no waiting for a continue answer before the body
  for (const auto& [name, value] : request.headers)
    addHeader(value.empty() ? name + ";" : name + ": " + value);
  Check(curl.easy_setopt(h, CURLOPT_HTTPHEADER, headers.get()));

  const CURLcode result = curl.easy_perform(h);
  if (result != CURLE_OK) {
    if (transfer.stalled) throw EHttpError("The operation timed out");
    std::string message = curl.easy_strerror(result);
    if (errorText[0] != '\0') message += std::string(": ") + errorText;
    throw EHttpError(message);
  }
  curl.easy_getinfo(h, CURLINFO_RESPONSE_CODE, &transfer.response.status);
  return std::move(transfer.response);
}

}  // namespace zuv
