// The sample carrier service: a small web service on 127.0.0.1 that the shipped sample
// carrier talks to.
//
//   POST /acord/quote                          signed ACORD quote request -> ACORD response
//   GET  /quotes/<address>                     the HTML page of an issued quote (the address,
//                                              32 random hexadecimal characters, is in the
//                                              response's com.samplemutual_QuoteURL)
//   POST /vantora/roundtrip                    signed online-rater service request -> result
//   POST /webapps/ferrolink/svc/logger/log.aspx  activity report of the integration mode
//
// Signed requests are checked as request_signature.h describes, each signature taken once; a
// refused signature gets 401 with the reason as text. A port in use is not shared: Start
// raises. Only the newest quote pages are kept (keptQuotePages). Requests are read without
// holding a worker; each must arrive whole within requestReadTimeout of its first byte, or
// its client gets 400 and is disconnected, so slow clients cannot keep the others waiting
// (bounded_server.h, connection_reader.h). Told to, the service answers the signed routes
// with garbage (an HTML error page of a broken gateway) so clients can be tested against it.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sample {

// The port the shipped sample settings name.
inline constexpr int kDefaultServicePort = 18471;
// How many of the newest quote pages the service keeps.
inline constexpr std::size_t kKeptQuotePages = 20;
// How long a client may take to send a whole request.
inline constexpr std::chrono::seconds kRequestReadTimeout{10};

struct TCarrierServiceOptions {
  std::string signingKey;                 // 32 lower-case hexadecimal characters
  std::string agencyPassword = "Sample-Pw-42";  // the quote request's sign-on password
  std::string activityPassword;           // empty: any activity sign-on password is taken
  std::string activityLogFile;            // empty: activity lines are kept in memory only
  bool answerGarbage = false;
  std::chrono::seconds allowedClockSkew{300};
  std::chrono::milliseconds requestReadTimeout = kRequestReadTimeout;
  std::size_t keptQuotePages = kKeptQuotePages;
  // Told one line per request served: method, path and status.
  std::function<void(const std::string&)> onRequest;
};

class TCarrierService {
 public:
  // Raises std::invalid_argument when the key is not of the required form.
  explicit TCarrierService(TCarrierServiceOptions options);
  ~TCarrierService();  // stops serving
  TCarrierService(const TCarrierService&) = delete;
  TCarrierService& operator=(const TCarrierService&) = delete;

  // Listens on 127.0.0.1:port (0: a free port) and serves on a thread of its own; returns
  // the port. Raises std::runtime_error when the port cannot be bound.
  int Start(int port);
  void Stop();
  int Port() const;

  void SetAnswerGarbage(bool on);
  // The activity reports taken so far, one line each.
  std::vector<std::string> ActivityLines() const;
  // Signed requests refused so far.
  int RefusedRequests() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> FImpl;
};

}  // namespace sample
