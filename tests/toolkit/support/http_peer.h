// A cpp-httplib peer on 127.0.0.1 for the browser control's tests: it records the paths and
// headers asked for; its routes are set before Start.
#pragma once

#include <condition_variable>
#include <httplib.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tktest {

class HttpPeer {
 public:
  HttpPeer();
  ~HttpPeer();
  HttpPeer(const HttpPeer&) = delete;
  HttpPeer& operator=(const HttpPeer&) = delete;

  void Start();
  // Answers `path` with a page showing `text`.
  void Page(const std::string& path, const std::string& text);
  // Answers `path` with `html` as it is.
  void Html(const std::string& path, const std::string& html);
  // Sends `path` on to `to` with `status`.
  void Redirect(const std::string& path, const std::string& to, int status = 302);
  // Takes `path` and answers only when the peer stops.
  void Silent(const std::string& path);
  std::string Address(const std::string& path, const std::string& scheme = "http") const;
  std::vector<std::string> Asked() const;
  // The request headers received, one "name: value" a line.
  std::string Headers() const;

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<std::string> asked_;
  std::string headers_;
  std::condition_variable released_;
  bool stopping_ = false;
};

}  // namespace tktest
