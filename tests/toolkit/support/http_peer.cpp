#include "support/http_peer.h"

#include <chrono>

namespace tktest {

HttpPeer::HttpPeer() {
  // Returning Unhandled lets each request go on to its registered route after it is recorded. The
  // headers of all requests are added to one string.
  server_.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
    std::lock_guard lock(mutex_);
    asked_.push_back(request.path);
    for (const auto& [name, value] : request.headers) headers_ += name + ": " + value + "\n";
    return httplib::Server::HandlerResponse::Unhandled;
  });
}

// stopping_ is set under the lock before notifying, so a Silent handler cannot miss the release.
// Released handlers can then return before stop() and the join.
HttpPeer::~HttpPeer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  released_.notify_all();
  server_.stop();
  if (thread_.joinable()) thread_.join();
}

void HttpPeer::Start() {
  // The engine keeps idle connections open; they must not hold up the stop.
  server_.set_keep_alive_timeout(1);
  server_.set_read_timeout(1, 0);
  // bind_to_any_port returns the port the system picked, which Address uses.
  port_ = server_.bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  // Start waits at most 400 × 5 ms = 2 s for the server to run, and returns even if it never does.
  for (int i = 0; i < 400 && !server_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

void HttpPeer::Page(const std::string& path, const std::string& text) {
  Html(path, "<html><body>" + text + "</body></html>");
}

void HttpPeer::Html(const std::string& path, const std::string& html) {
  server_.Get(path, [html](const httplib::Request&, httplib::Response& response) {
    response.set_content(html, "text/html");
  });
}

void HttpPeer::Redirect(const std::string& path, const std::string& to, int status) {
  server_.Get(path, [to, status](const httplib::Request&, httplib::Response& response) {
    response.set_redirect(to, status);
  });
}

void HttpPeer::Silent(const std::string& path) {
  server_.Get(path, [this](const httplib::Request&, httplib::Response&) {
    std::unique_lock lock(mutex_);
    released_.wait(lock, [this] { return stopping_; });
  });
}

std::string HttpPeer::Address(const std::string& path, const std::string& scheme) const {
  return scheme + "://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> HttpPeer::Asked() const {
  std::lock_guard lock(mutex_);
  return asked_;
}

std::string HttpPeer::Headers() const {
  std::lock_guard lock(mutex_);
  return headers_;
}

}  // namespace tktest
