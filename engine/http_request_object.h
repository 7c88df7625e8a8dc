// The request object of the HTTP routine set's XMLHTTP routines: the plain kind or the
// server kind (which adds time-outs and options), with open, request headers, send and the
// response. Requests go through the libcurl client and complete inside Send, also when the
// script opened them as asynchronous (the response is then ready at once).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/http_client.h"
#include "engine/shared_text.h"

namespace zuv {

// The text of a response body, as a browser reads it: a byte-order mark (UTF-8, UTF-16LE,
// UTF-16BE) first, else the charset the content type declares, decoded by the C library's
// converter (the Latin-1 and ASCII labels as windows-1252, "utf-16" as little-endian). An
// unknown charset, bytes the charset cannot decode, or no charset: UTF-8 when the bytes are
// valid UTF-8 (and not ansiDefault), else Windows-1252.
std::string DecodeResponseText(std::string_view bytes, std::string_view contentType,
                               bool ansiDefault);
// The same, taking the bytes: where the text is the bytes themselves, they become the text
// without a copy.
std::string DecodeResponseText(std::string&& bytes, std::string_view contentType,
                               bool ansiDefault);

// The server object's option numbers.
enum THttpServerOption : int {
  kOptionUrlCodePage = 0,
  kOptionEscapePercentInUrl = 1,
  kOptionIgnoreServerCertErrors = 2,
  kOptionSelectClientCert = 3,
};

class TXmlHttpRequestObject {
 public:
  explicit TXmlHttpRequestObject(bool server) : FServer(server) {}

  bool IsServer() const { return FServer; }

  // Milliseconds; 0 or less: no limit for that step. Until set, every object has the
  // Windows HTTP defaults (connect 60 s, send 30 s, receive 30 s).
  void SetTimeouts(long resolveMs, long connectMs, long sendMs, long receiveMs);
  long ConnectTimeoutMs() const { return FConnectMs; }  // name lookup included
  long SendTimeoutMs() const { return FSendMs; }
  long ReceiveTimeoutMs() const { return FReceiveMs; }

  // The method must be an HTTP token, else "The parameter is incorrect." and the object is
  // left unopened; DELETE, GET, HEAD, OPTIONS, POST and PUT in any case are upper-cased.
  void Open(std::string method, std::string url, bool async, std::string user,
            std::string password);
  // Headers may be set before or after Open; a new Open after a Send starts a fresh list.
  void SetRequestHeader(std::string name, std::string value);
  // For the requests it sends from now on: the largest answer taken (0 or less: no limit)
  // and the setting that gave it (named when an answer is larger); until set, the client's
  // default with no setting named.
  void SetMaxAnswer(std::int64_t bytes, std::string setting);
  // For the requests it sends from now on: whether the window toolkit processes its events
  // while a request waits. Off until set.
  void SetProcessEvents(bool on) { FProcessEvents = on; }
  // The body is text, sent as UTF-8. Raises EHttpError when no answer came.
  void Send(std::string body);

  // Forgets the last answer (its bytes are no longer needed); the response routines then
  // raise as before a Send.
  void ReleaseResponse();

  // The response routines raise platform::Exception before a response exists.
  long Status() const;
  std::string StatusText() const;
  std::string ResponseText() const;
  std::string ResponseBody() const;  // one character per byte
  std::string GetResponseHeader(std::string_view name) const;
  std::string GetAllResponseHeaders() const;

  // Server objects only (the caller checks); unknown numbers raise
  // "The parameter is incorrect.".
  std::string GetOption(int option) const;
  void SetOption(int option, std::int32_t value);

 private:
  const THttpResponse& Response() const;
  std::string EncodedUrl() const;

  bool FServer;
  long FConnectMs = kDefaultConnectTimeoutMs;
  long FSendMs = kDefaultSendTimeoutMs;
  long FReceiveMs = kDefaultReceiveTimeoutMs;
  std::int64_t FMaxAnswerBytes = kDefaultMaxAnswerBytes;
  std::string FMaxAnswerSetting;
  bool FProcessEvents = false;
  bool FOpened = false;
  bool FSent = false;
  std::string FMethod;
  std::string FUrl;
  std::string FUser;
  std::string FPassword;
  std::vector<std::pair<std::string, std::string>> FHeaders;
  std::optional<THttpResponse> FResponse;  // its body moved to FBody
  // The answer's bytes, shared with the texts made of them where they are the same.
  TSharedText FBody;
  std::int32_t FUrlCodePage = 65001;
  std::int32_t FEscapePercent = 0;
  std::int32_t FIgnoreCertErrors = 0;  // certificates are verified unless the script says
  std::int32_t FClientCert = 0;
};

}  // namespace zuv
