// A route of a cpp-httplib peer whose answer has no end: chunks (chunked transfer coding)
// until the client goes away. So that a client without a limit fails its test instead of
// filling the memory, the answer ends after `cap` bytes.
#pragma once

#include <httplib.h>

#include <atomic>
#include <cstdint>
#include <string>

namespace testsupport {

class EndlessAnswer {
 public:
  explicit EndlessAnswer(std::int64_t cap) : cap_(cap) {}

  // The handler, for a route of any method: server.Get(path, endless.Handler()).
  httplib::Server::Handler Handler() {
    return [this](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("text/plain", [this](std::size_t, httplib::DataSink& sink) {
        static const std::string chunk(64 * 1024, 'x');
        if (sent_ >= cap_) {
          sink.done();
          return true;
        }
        if (!sink.write(chunk.data(), chunk.size())) return false;  // the client went
        sent_ += static_cast<std::int64_t>(chunk.size());
        return true;
      });
    };
  }

  // The bytes handed to the connection so far.
  std::int64_t Sent() const { return sent_; }

 private:
  std::int64_t cap_;
  std::atomic<std::int64_t> sent_{0};
};

}  // namespace testsupport
