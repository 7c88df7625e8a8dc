// Sockets on 127.0.0.1 that count what a page sends them, for tests that show a page must
// reach no address; and the title a page writes its findings into.
#pragma once

#include <string>

namespace tk {
class TWebBrowser;
}

namespace tktest {

// A UDP or TCP (listening) socket on 127.0.0.1 at a port the system picks; closed with the
// object.
class LoopbackListener {
 public:
  explicit LoopbackListener(int type);  // SOCK_DGRAM or SOCK_STREAM
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  bool Bound() const { return bound_; }
  int Port() const { return port_; }
  // Datagrams received so far (UDP).
  int Datagrams();
  // Connections taken so far (TCP).
  int Connections();

 private:
  int fd_;
  bool bound_ = false;
  int port_ = 0;
  int received_ = 0;
};

// The title of the page the browser shows (empty before its view exists).
std::string PageTitle(tk::TWebBrowser& browser);
// Waits until that title begins with `prefix` and returns it (as it is at the time-out when it
// never does).
std::string WaitForTitle(tk::TWebBrowser& browser, const std::string& prefix, int timeoutMs);

}  // namespace tktest
