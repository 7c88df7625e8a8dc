// TBoundedServer: the sample service's HTTP server. cpp-httplib parses, routes and answers the
// requests; the connections are the server's own. One reader thread (connection_reader.h)
// waits for all clients and reads each request until it is whole; only a whole request takes
// one of the workers, which never waits for a client to send and gives up a client that takes
// none of its answer for the write time-out. So clients that send slowly, or open connections
// and send a byte and nothing more, cannot keep a plain request waiting. A connection serves a
// bounded number of requests.
#pragma once

#include <httplib.h>

#include <atomic>
#include <memory>

#include "connection_reader.h"
#include "platform/unique_fd.h"
#include "server_limits.h"

namespace sample {

class TBoundedServer {
 public:
  explicit TBoundedServer(TServerLimits limits);
  ~TBoundedServer();  // stops serving
  TBoundedServer(const TBoundedServer&) = delete;
  TBoundedServer& operator=(const TBoundedServer&) = delete;

  // Where the routes are set, before Start.
  httplib::Server& Routes() { return FRouter; }
  // Told of each request answered, also of those the reader answers itself (time-outs, sizes).
  void SetLogger(httplib::Logger logger);

  // Listens on 127.0.0.1:port (0: a free port) and serves on threads of its own until Stop;
  // the port, or 0 when it cannot listen there (a port in use is not shared).
  int Start(int port);
  void Stop();

 private:
  class TRouter : public httplib::Server {
   public:
    using httplib::Server::process_request;
  };

  void Answer(TWholeRequest request);
  void LogReaderAnswer(const std::string& method, const std::string& target, int status) const;

  const TServerLimits FLimits;
  TRouter FRouter;
  httplib::Logger FLogger;
  std::atomic<bool> FStopping{false};
  platform::UniqueFd FListening;
  std::unique_ptr<httplib::ThreadPool> FWorkers;
  std::unique_ptr<TConnectionReader> FReader;
};

}  // namespace sample
