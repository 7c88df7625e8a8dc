/*
 * Builds the sample carrier service from its options. One Impl owns the desks, the replay guard
 * and the bounded server, and Route binds each path to them. The constructor checks the key's form
 * before anything is built, so a bad key starts no server. Signed routes answer garbage when told
 * to, else pass Accepts, which checks the signature and then its first use and counts refusals.
 * Start and Stop keep a serving flag, so a second Start returns the same port and Stop on a
 * stopped service does nothing.
 */
#include "carrier_service.h"

#include <httplib.h>

#include <atomic>
#include <stdexcept>

#include "activity_desk.h"
#include "bounded_server.h"
#include "quote_desk.h"
#include "request_signature.h"
#include "roundtrip_desk.h"

namespace sample {

namespace {

constexpr const char* kLocalHost = "127.0.0.1";
constexpr std::size_t kMaxBodyBytes = 4 * 1024 * 1024;

// What a broken gateway in front of a carrier answers: a page instead of the document.
const TServiceAnswer kGarbage{
    200, "text/html; charset=utf-8",
    "<html><head><title>Gateway</title></head><body><h1>Upstream timed out</h1>"
    "<p>The server is busy. Please try again later.</p></body></html>\n"};

// The key must be exactly 32 characters of 0-9 and a-f; an upper-case 'A' fails it.
bool IsKeyForm(const std::string& key) {
  if (key.size() != 32) return false;
  for (char c : key)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

void Send(httplib::Response& res, const TServiceAnswer& answer) {
  res.status = answer.status;
  res.set_content(answer.body, answer.contentType.c_str());
}

}  // namespace

struct TCarrierService::Impl {
  explicit Impl(TCarrierServiceOptions o)
      : options(std::move(o)),
        quotes(options.agencyPassword, options.keptQuotePages),
        activity(options.activityPassword, options.activityLogFile),
        replays(options.allowedClockSkew),
        garbage(options.answerGarbage),
        server(Limits(options)) {}

  // Only the read time-out and the body cap come from here; the cap of 4 * 1024 * 1024 = 4194304
  // bytes becomes the server's payload limit, and every other limit keeps TServerLimits' defaults.
  static TServerLimits Limits(const TCarrierServiceOptions& options) {
    TServerLimits limits;
    limits.requestReadTimeout = options.requestReadTimeout;
    limits.sizes.body = kMaxBodyBytes;
    return limits;
  }

  // Checks the signature; on refusal fills the 401 answer and says false.
  bool Accepts(const httplib::Request& req, httplib::Response& res) {
    const TSignedRequest signedRequest{req.method, req.get_header_value("Host"), req.path,
                                       req.get_header_value(kDateHeader), req.body,
                                       req.get_header_value(kAuthorizationHeader)};
    const auto now = std::chrono::system_clock::now();
    TSignatureCheck check = CheckSignature(signedRequest, options.signingKey, now, options.allowedClockSkew);
    // The replay guard is asked only once the signature holds, so a request with a bad signature
    // never takes up an Authorization value; a refusal then carries the guard's reason.
    if (check.accepted) check = replays.FirstUse(signedRequest.authorization, now);
    if (check.accepted) return true;
    ++refused;
    res.set_header("WWW-Authenticate", "ZUV-HMAC-SHA512");
    Send(res, PlainAnswer(401, check.reason));
    return false;
  }

  void Route() {
    httplib::Server& routes = server.Routes();
    routes.Post("/acord/quote", [this](const httplib::Request& req, httplib::Response& res) {
      // Garbage is answered before the signature check, so even an unsigned request gets the HTML
      // page while it is on, and such requests are not counted as refused.
      if (garbage) return Send(res, kGarbage);
      if (!Accepts(req, res)) return;
      Send(res, quotes.Quote(req.body, "http://" + req.get_header_value("Host")));
    });
    routes.Get(R"(/quotes/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
      // matches[1] is any text without a slash after /quotes/; the desk says whether a page is
      // kept under it.
      const auto page = quotes.QuotePage(req.matches[1]);
      if (!page) return Send(res, PlainAnswer(404, "No quote at that address."));
      res.set_content(*page, "text/html; charset=utf-8");
    });
    routes.Post("/vantora/roundtrip", [this](const httplib::Request& req, httplib::Response& res) {
      if (garbage) return Send(res, kGarbage);
      if (!Accepts(req, res)) return;
      Send(res, roundTrips.Receive(req.body));
    });
    // The activity route is neither signed nor switched to garbage; its sign-on is checked inside
    // the desk.
    routes.Post("/webapps/ferrolink/svc/logger/log.aspx",
                [this](const httplib::Request& req, httplib::Response& res) {
                  Send(res, activity.Report(req.body));
                });
    routes.Get("/", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("Sample carrier service: POST /acord/quote, GET /quotes/<address>, "
                      "POST /vantora/roundtrip, POST /webapps/ferrolink/svc/logger/log.aspx\n",
                      "text/plain; charset=utf-8");
    });
    // The logger is set only when a callback was given, so without one nothing is reported per
    // request.
    if (options.onRequest)
      server.SetLogger([this](const httplib::Request& req, const httplib::Response& res) {
        options.onRequest(req.method + " " + req.path + " " + std::to_string(res.status));
      });
  }

  TCarrierServiceOptions options;
  TQuoteDesk quotes;
  TActivityDesk activity;
  TRoundTripDesk roundTrips;
  TReplayGuard replays;
  // Atomic because SetAnswerGarbage and RefusedRequests run on the caller's thread while the
  // server's threads read and change these.
  std::atomic<bool> garbage;
  std::atomic<int> refused{0};
  // Declared last so it is destroyed first, while the desks its handlers use still exist.
  TBoundedServer server;
  int port = 0;
  bool serving = false;
};

TCarrierService::TCarrierService(TCarrierServiceOptions options) {
  if (!IsKeyForm(options.signingKey))
    throw std::invalid_argument("The request-signing key must be 32 lower-case hexadecimal characters.");
  FImpl = std::make_unique<Impl>(std::move(options));
  FImpl->Route();
}

TCarrierService::~TCarrierService() { Stop(); }

int TCarrierService::Start(int port) {
  if (FImpl->serving) return FImpl->port;
  const int bound = FImpl->server.Start(port);
  // The server returns 0 when it cannot listen there, including a port already bound by another
  // program.
  if (bound <= 0)
    throw std::runtime_error("Cannot listen on " + std::string(kLocalHost) + ":" + std::to_string(port) +
                             " (is another program using the port?)");
  FImpl->port = bound;
  FImpl->serving = true;
  return bound;
}

void TCarrierService::Stop() {
  if (!FImpl || !FImpl->serving) return;
  FImpl->server.Stop();
  FImpl->serving = false;
}

int TCarrierService::Port() const { return FImpl->port; }

void TCarrierService::SetAnswerGarbage(bool on) { FImpl->garbage = on; }

std::vector<std::string> TCarrierService::ActivityLines() const { return FImpl->activity.Lines(); }

int TCarrierService::RefusedRequests() const { return FImpl->refused; }

}  // namespace sample
