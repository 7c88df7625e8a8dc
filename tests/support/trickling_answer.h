// A route of a cpp-httplib peer that announces an answer of `bytes` bytes and sends it one
// byte every `pause`: a service that never pauses long enough for a per-byte time-out, yet
// never finishes in time. It stops as soon as the client goes away.
#pragma once

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <thread>

namespace testsupport {

inline httplib::Server::Handler TricklingAnswer(std::size_t bytes, std::chrono::milliseconds pause) {
  return [bytes, pause](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(bytes, "text/xml", [pause](std::size_t, std::size_t, httplib::DataSink& sink) {
      std::this_thread::sleep_for(pause);
      return sink.write("x", 1);  // false once the client went: the peer stops
    });
  };
}

}  // namespace testsupport
