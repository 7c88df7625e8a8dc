// TBoundedServer: the sample service's HTTP server, with limits that keep slow or idle clients
// from holding its workers. The library's own read time-out counts idle time between two
// reads only, so a client that sends a header line now and then keeps a worker for ever;
// here each request must arrive whole within the read time-out, counted from its first byte.
// A connection waits at most the idle time-out for its next request and serves a bounded
// number of requests; a client that is too slow gets the library's 400 answer and is
// disconnected.
#pragma once

#include <httplib.h>

#include <chrono>
#include <cstddef>

namespace sample {

struct TServerLimits {
  std::chrono::milliseconds requestReadTimeout{10000};  // a whole request, headers and body
  std::chrono::milliseconds idleTimeout{5000};          // waiting for the next request
  std::chrono::milliseconds writeTimeout{5000};         // the longest a client may take none of its answer
  std::size_t requestsPerConnection = 5;
  std::size_t workers = 64;                              // connections served at once
};

class TBoundedServer : public httplib::Server {
 public:
  explicit TBoundedServer(TServerLimits limits);

 private:
  // Takes the library's place for each accepted connection (runs on a worker).
  bool process_and_close_socket(socket_t sock) override;

  TServerLimits FLimits;
};

}  // namespace sample
