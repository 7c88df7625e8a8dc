// A carrier on 127.0.0.1 (a cpp-httplib peer) that answers every POST with the body and
// content type it was last given.
#pragma once

#include <httplib.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace testsupport {

// Serves every POST on any path, from a thread of its own, with whatever body and type `Answer`
// last stored; before any `Answer` both are empty.
class FixedAnswerCarrier {
 public:
  FixedAnswerCarrier() {
    server_.Post(".*", [this](const httplib::Request&, httplib::Response& res) {
      // The server thread reads `body_` and `type_` here while the test thread may be replacing
      // them in `Answer`, so both sides take `mutex_`.
      std::lock_guard lock(mutex_);
      res.set_content(body_, type_);
    });
    // Binds to a free port on the loopback address before the thread starts, so `Port()` is valid
    // as soon as the constructor returns.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ~FixedAnswerCarrier() {
    // `stop()` makes `listen_after_bind` return on the server thread; without it `join` would wait
    // forever.
    server_.stop();
    thread_.join();
  }
  FixedAnswerCarrier(const FixedAnswerCarrier&) = delete;
  FixedAnswerCarrier& operator=(const FixedAnswerCarrier&) = delete;

  void Answer(std::string body, std::string type) {
    std::lock_guard lock(mutex_);
    body_ = std::move(body);
    type_ = std::move(type);
  }
  int Port() const { return port_; }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  std::string body_;
  std::string type_;
};

}  // namespace testsupport
