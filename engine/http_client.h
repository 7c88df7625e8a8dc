// One HTTP or HTTPS exchange over libcurl, shared by the HTTP routine set's request objects,
// its form-posting client and its downloads. It returns to the caller's thread when the
// exchange is over; a request may let the window toolkit process its events meanwhile.
//
// TLS certificates are always verified unless the request names exactly which certificate
// errors to ignore (the request objects' documented option); nothing else turns checks off.
// Only http and https addresses are fetched, also across redirects.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/exception.h"

namespace zuv {

// A request that did not reach an HTTP answer (name lookup, connection, TLS, time-out, ...).
class EHttpError : public platform::Exception {
 public:
  using Exception::Exception;
};

// Certificate errors a request may ignore (the server request object's flag values).
enum THttpCertIgnore : unsigned {
  kCertIgnoreUnknownCA = 0x0100,
  kCertIgnoreWrongUsage = 0x0200,
  kCertIgnoreCommonName = 0x1000,
  kCertIgnoreDate = 0x2000,
  kCertIgnoreAll = 0x3300,
};

// One part of a multipart form body.
struct THttpFormPart {
  std::string name;
  std::string data;         // bytes
  std::string fileName;     // a file part when not empty
  std::string contentType;  // empty: the client's choice
};

// The Windows HTTP defaults, in milliseconds.
inline constexpr long kDefaultConnectTimeoutMs = 60000;
inline constexpr long kDefaultSendTimeoutMs = 30000;
inline constexpr long kDefaultReceiveTimeoutMs = 30000;

// The largest answer a request takes unless told otherwise. Quote documents, even with
// attachments, stay far below it, while an answer without end stops long before memory runs
// short (the program holds a few copies of an answer while a script reads it).
inline constexpr std::int64_t kDefaultMaxAnswerBytes = 64 * 1024 * 1024;

struct THttpRequest {
  std::string method = "GET";
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;  // in order, as given
  std::string body;  // bytes; sent for every method but GET and HEAD
  // multipart/form-data body instead of `body` when not empty
  std::vector<THttpFormPart> formParts;
  bool multipart = false;
  // Credentials sent with basic authentication when the user name is not empty.
  std::string user;
  std::string password;
  // Time-outs in milliseconds, 0 or less: no limit for that step. Unless the caller sets
  // them, the Windows HTTP defaults apply, so that no request waits for ever.
  // Name lookup and connection (TLS handshake included).
  long connectTimeoutMs = kDefaultConnectTimeoutMs;
  // Sending the request: the body must be out this long after it starts to go out, however
  // slowly the peer takes it.
  long sendTimeoutMs = kDefaultSendTimeoutMs;
  // The whole answer (redirects included) must be in this long after the request is out,
  // however slowly the peer sends it: a peer that sends a byte now and then holds no request
  // longer than that.
  long receiveTimeoutMs = kDefaultReceiveTimeoutMs;
  unsigned ignoreCertErrors = 0;  // THttpCertIgnore flags
  bool followRedirects = true;
  // The most answer bytes (headers and bodies of every answer of the exchange) taken before
  // the request is ended; 0 or less: no limit.
  std::int64_t maxAnswerBytes = kDefaultMaxAnswerBytes;
  // The setting that gave maxAnswerBytes, named in the message when an answer is larger.
  std::string maxAnswerSetting;
  // While the request waits, the platform's event pump runs every 10 ms (windows repaint and
  // take input); the caller must tolerate what the pumped events do meanwhile. The exchange
  // then goes on in a thread of its own, so an event that holds the pump (a message box)
  // holds neither the exchange nor its limits.
  bool processEvents = false;
};

struct THttpResponse {
  long status = 0;
  std::string statusLine;  // "HTTP/1.1 200 OK"
  std::string statusText;  // "OK"
  std::vector<std::string> headerLines;  // "Name: value", of the final answer
  std::string body;  // bytes

  // The first header of that name (any case), or empty.
  std::string Header(std::string_view name) const;
};

// Performs the exchange; raises EHttpError with libcurl's explanation, said once, when no
// answer came ("The operation timed out" when a send or receive limit ran out; "Couldn't
// connect to server: Connection refused" rather than libcurl's longer form that repeats the
// address and the code's text), AnswerTooLargeMessage
// as soon as the answer grows beyond its limit (or announces a larger body), and
// kHttpCancelledMessage when requests are cancelled. An answer with any status code is a
// response. A method that is not an HTTP token raises platform::Exception
// "The parameter is incorrect." and nothing is sent.
THttpResponse PerformHttpRequest(const THttpRequest& request);

// "The answer is larger than the limit of N bytes ..." with what to do about it.
std::string AnswerTooLargeMessage(std::int64_t limit, std::string_view setting);

inline constexpr std::string_view kHttpCancelledMessage = "The request was cancelled.";

// While on, every request ends with kHttpCancelledMessage: one that waits (in the event pump,
// which is where the cancelling code runs) at its next step, a new one before it goes out.
void SetHttpRequestsCancelled(bool on);
bool HttpRequestsCancelled();

// True when text is an HTTP token (letters, digits and !#$%&'*+-.^_`|~), the only form a
// method may take on the request line.
bool IsHttpToken(std::string_view text);

// Sees every request just before it is performed, time-outs included (diagnostics and
// tests); an empty function removes it.
void SetHttpRequestTrace(std::function<void(const THttpRequest&)> trace);

}  // namespace zuv
