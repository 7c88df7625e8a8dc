#include "support/loopback_listener.h"

#include <QVariant>
#include <QWidget>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "support/qt_wait.h"
#include "toolkit/web_browser.h"

namespace tktest {

LoopbackListener::LoopbackListener(int type) : fd_(::socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // Bound is true only if every step succeeds; only a stream socket needs listen.
  bound_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
           (type != SOCK_STREAM || ::listen(fd_, 64) == 0) &&
           ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  // getsockname writes the chosen port into `address`; if binding fails the port stays 0.
  port_ = ntohs(address.sin_port);
}

LoopbackListener::~LoopbackListener() {
  if (fd_ >= 0) ::close(fd_);
}

int LoopbackListener::Datagrams() {
  char buffer[2048];
  while (::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT) >= 0) ++received_;
  return received_;
}

int LoopbackListener::Connections() {
  // Each pending connection is accepted, counted and closed at once.
  for (int client; (client = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0;) {
    ::close(client);
    ++received_;
  }
  return received_;
}

std::string PageTitle(tk::TWebBrowser& browser) {
  QWidget* view = browser.View();
  return view ? view->property("title").toString().toStdString() : std::string();
}

std::string WaitForTitle(tk::TWebBrowser& browser, const std::string& prefix, int timeoutMs) {
  std::string title;
  // rfind(prefix, 0) == 0 checks for a prefix. Because the title is stored on each poll, the
  // return value is the last title read.
  WaitUntil([&] { return (title = PageTitle(browser)).rfind(prefix, 0) == 0; }, timeoutMs);
  return title;
}

}  // namespace tktest
