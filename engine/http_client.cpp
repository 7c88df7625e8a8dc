#include "engine/http_client.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>

#include "engine/curl_library.h"
#include "engine/openssl_library.h"
#include "platform/process.h"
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

// --- Transfer callbacks. They run inside libcurl's C code, so nothing may leave them as an
// exception: a failure is kept and raised once the transfer has ended.

struct Transfer {
  CURL* handle = nullptr;
  THttpResponse response;
  long sendTimeoutMs = 0;
  long receiveTimeoutMs = 0;
  std::int64_t maxAnswerBytes = 0;
  std::int64_t headerBytes = 0;
  bool tooLarge = false;
  bool bodyStarted = false;
  std::exception_ptr failure;
  // When the body began to go out (the connection stood) and when the request was out.
  std::optional<std::chrono::steady_clock::time_point> sendingSince;
  std::optional<std::chrono::steady_clock::time_point> sentAt;

  // False (and the transfer ends) when `total` bytes would pass the answer limit.
  bool Allowed(std::int64_t total) {
    if (maxAnswerBytes > 0 && total > maxAnswerBytes) tooLarge = true;
    return !tooLarge;
  }
  // Whether the step under way (sending the body, or receiving the answer) has run past its
  // limit.
  bool Overdue(std::chrono::steady_clock::time_point now) const {
    if (sentAt) return receiveTimeoutMs > 0 && now - *sentAt > std::chrono::milliseconds(receiveTimeoutMs);
    if (sendingSince) return sendTimeoutMs > 0 && now - *sendingSince > std::chrono::milliseconds(sendTimeoutMs);
    return false;
  }
};

// Room for the whole body at once when its size is announced, instead of the repeated
// doubling (and copying) of a growing text.
void ReserveAnnouncedBody(Transfer& t) {
  curl_off_t announced = -1;
  if (CurlLibrary().easy_getinfo(t.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) != CURLE_OK)
    return;
  const std::int64_t cap = t.maxAnswerBytes > 0 ? t.maxAnswerBytes : kDefaultMaxAnswerBytes;
  if (announced > 0 && announced <= cap) t.response.body.reserve(static_cast<std::size_t>(announced));
}

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  try {
    if (!t.Allowed(static_cast<std::int64_t>(t.response.body.size() + bytes))) return 0;
    if (!t.bodyStarted) {
      t.bodyStarted = true;
      ReserveAnnouncedBody(t);
    }
    t.response.body.append(data, bytes);
    return bytes;
  } catch (...) {
    t.failure = std::current_exception();
    return 0;  // ends the transfer
  }
}

std::string_view TrimLineEnd(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  return line;
}

size_t WriteHeader(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  try {
    // Header lines count on their own: an answer may not grow without end there either.
    t.headerBytes += static_cast<std::int64_t>(bytes);
    if (!t.Allowed(t.headerBytes)) return 0;
    auto& response = t.response;
    const std::string_view line = TrimLineEnd(std::string_view(data, bytes));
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
    return bytes;
  } catch (...) {
    t.failure = std::current_exception();
    return 0;
  }
}

// Notes when the request starts to go out and when it is out: the body must be out within
// the send limit from the first, and the whole answer (redirects included) in within the
// receive limit from the second, however its bytes trickle (Transfer::Overdue). Until then
// (name lookup, connection, TLS handshake) libcurl's connect limit applies.
int TransferInfo(void* user, curl_off_t, curl_off_t, curl_off_t ultotal, curl_off_t ulnow) {
  auto& t = *static_cast<Transfer*>(user);
  curl_off_t started = 0;
  CurlLibrary().easy_getinfo(t.handle, CURLINFO_PRETRANSFER_TIME_T, &started);
  if (started == 0 && !t.sendingSince && !t.sentAt) return 0;
  const bool sending = !t.sentAt && ultotal > 0 && ulnow < ultotal;
  std::optional<std::chrono::steady_clock::time_point>& since = sending ? t.sendingSince : t.sentAt;
  if (!since) since = std::chrono::steady_clock::now();
  return 0;
}

// What went wrong, said once: libcurl's detail when it has one, else the code's own text.
// A detail that only adds where to and how long to the code's text ("Failed to connect to
// 127.0.0.1 port 18471 after 0 ms: Couldn't connect to server") gives way to the code's text
// and the system's reason; the caller names the address already.
std::string FailureText(CURLcode code, std::string_view detail, long systemError) {
  const std::string codeText = CurlLibrary().easy_strerror(code);
  while (!detail.empty() && (detail.back() == '\n' || detail.back() == '\r' || detail.back() == ' '))
    detail.remove_suffix(1);
  if (!detail.empty() && !detail.ends_with(": " + codeText)) return std::string(detail);
  if (systemError == 0) return codeText;
  return codeText + ": " + std::system_category().message(static_cast<int>(systemError));
}

void Check(CURLcode code) {
  if (code != CURLE_OK) throw EHttpError(CurlLibrary().easy_strerror(code));
}

void CheckMulti(CURLMcode code) {
  if (code != CURLM_OK) throw EHttpError(CurlLibrary().multi_strerror(code));
}

// One easy handle driven by a multi handle of its own, so that the caller's thread can do
// other work (the event pump) between the steps of the transfer.
class MultiTransfer {
 public:
  explicit MultiTransfer(CURL* easy) : easy_(easy), multi_(CurlLibrary().multi_init()) {
    if (!multi_) throw EHttpError("Cannot start an HTTP request");
    CheckMulti(CurlLibrary().multi_add_handle(multi_.get(), easy_));
    added_ = true;
  }
  ~MultiTransfer() {
    if (added_) CurlLibrary().multi_remove_handle(multi_.get(), easy_);
  }
  MultiTransfer(const MultiTransfer&) = delete;
  MultiTransfer& operator=(const MultiTransfer&) = delete;

  // Moves the transfer on; false once it has ended.
  bool Step() {
    int running = 0;
    CheckMulti(CurlLibrary().multi_perform(multi_.get(), &running));
    return running > 0;
  }
  // Waits for the transfer's sockets or libcurl's next timer, at most `ms`.
  void Wait(int ms) { CheckMulti(CurlLibrary().multi_poll(multi_.get(), nullptr, 0, ms, nullptr)); }
  // The ended transfer's result.
  CURLcode Result() {
    int left = 0;
    while (CURLMsg* message = CurlLibrary().multi_info_read(multi_.get(), &left)) {
      if (message->msg == CURLMSG_DONE && message->easy_handle == easy_) return message->data.result;
    }
    return CURLE_OK;
  }

 private:
  struct MultiDeleter {
    void operator()(CURLM* m) const { CurlLibrary().multi_cleanup(m); }
  };
  CURL* easy_;
  std::unique_ptr<CURLM, MultiDeleter> multi_;
  bool added_ = false;
};

// The event pump's step, and how often a transfer looks for a cancel meanwhile.
constexpr auto kPumpStep = std::chrono::milliseconds(10);

std::atomic<bool>& CancelledFlag() {
  static std::atomic<bool> cancelled{false};
  return cancelled;
}

enum class TEnd { Done, Cancelled, TimedOut };

// Drives the transfer to its end in the calling thread. A limit is judged only after a step
// found the transfer still under way, so an exchange that is complete is never ended.
TEnd DriveTransfer(CURL* handle, Transfer& t, CURLcode& result, const std::atomic<bool>& stop) {
  MultiTransfer transfer(handle);
  while (transfer.Step()) {
    if (HttpRequestsCancelled() || stop) return TEnd::Cancelled;
    if (t.Overdue(std::chrono::steady_clock::now())) return TEnd::TimedOut;
    transfer.Wait(static_cast<int>(kPumpStep.count()));
  }
  result = transfer.Result();
  return TEnd::Done;
}

// Sets the flag when it goes, whichever way the scope is left.
class TRaiseOnExit {
 public:
  explicit TRaiseOnExit(std::atomic<bool>& flag) : flag_(flag) {}
  ~TRaiseOnExit() { flag_ = true; }
  TRaiseOnExit(const TRaiseOnExit&) = delete;
  TRaiseOnExit& operator=(const TRaiseOnExit&) = delete;

 private:
  std::atomic<bool>& flag_;
};

// Runs the transfer to its end. While events are processed, the transfer runs on a thread of
// its own and the caller's thread runs the event pump: an event that holds the pump (a
// message box) holds neither the transfer nor its limits, which measure the exchange itself.
TEnd RunTransfer(CURL* handle, Transfer& t, bool processEvents, CURLcode& result) {
  std::atomic<bool> stop{false};
  if (!processEvents) return DriveTransfer(handle, t, result, stop);
  std::future<TEnd> end;
  try {
    end = std::async(std::launch::async, [&] { return DriveTransfer(handle, t, result, stop); });
  } catch (const std::system_error&) {
    // No thread to be had (the process limit): the transfer runs here, without the pump.
    return DriveTransfer(handle, t, result, stop);
  }
  // Declared after the future, so it ends the transfer before the future waits for it.
  const TRaiseOnExit stopOnExit(stop);
  while (end.wait_for(kPumpStep) != std::future_status::ready) platform::ProcessPendingEvents();
  return end.get();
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

std::string AnswerTooLargeMessage(std::int64_t limit, std::string_view setting) {
  if (setting.empty())
    return fmt::format("The answer is larger than the limit of {} bytes; the request was ended.", limit);
  return fmt::format(
      "The answer is larger than the limit of {} bytes ({}); the request was ended. If the "
      "service's answers are meant to be this large, raise the setting {}; otherwise the "
      "service sends more than it should.",
      limit, setting, setting);
}

void SetHttpRequestsCancelled(bool on) { CancelledFlag() = on; }

bool HttpRequestsCancelled() { return CancelledFlag(); }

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
  transfer.maxAnswerBytes = request.maxAnswerBytes;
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

  // A body announced larger than the limit is refused before it comes; libcurl does not
  // count the bytes of one that is not announced, the write callback does.
  if (request.maxAnswerBytes > 0)
    Check(curl.easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxAnswerBytes)));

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
    // The request outlives the transfer: libcurl reads the body where it is.
    Check(curl.easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size())));
    Check(curl.easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data()));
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

  // What the caller's window shows before the request goes out is painted first.
  if (request.processEvents) platform::ProcessPendingEvents();
  CURLcode result = CURLE_OK;
  const TEnd end = HttpRequestsCancelled() ? TEnd::Cancelled
                                           : RunTransfer(h, transfer, request.processEvents, result);
  if (end == TEnd::Cancelled) throw EHttpError(std::string(kHttpCancelledMessage));
  if (end == TEnd::TimedOut) throw EHttpError("The operation timed out");
  if (transfer.failure) std::rethrow_exception(transfer.failure);
  if (transfer.tooLarge || result == CURLE_FILESIZE_EXCEEDED)
    throw EHttpError(AnswerTooLargeMessage(request.maxAnswerBytes, request.maxAnswerSetting));
  if (result != CURLE_OK) {
    long systemError = 0;
    curl.easy_getinfo(h, CURLINFO_OS_ERRNO, &systemError);
    throw EHttpError(FailureText(result, errorText, systemError));
  }
  curl.easy_getinfo(h, CURLINFO_RESPONSE_CODE, &transfer.response.status);
  return std::move(transfer.response);
}

}  // namespace zuv
