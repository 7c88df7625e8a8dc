#include "bounded_server.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string_view>
#include <utility>

namespace sample {

namespace {

using Clock = std::chrono::steady_clock;

// How often a wait to write looks whether the server is stopping.
constexpr std::chrono::milliseconds kStopCheck{100};
void AddressOf(int sock, bool peer, std::string& ip, int& port) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  auto* any = reinterpret_cast<sockaddr*>(&address);
  if ((peer ? getpeername(sock, any, &length) : getsockname(sock, any, &length)) != 0) return;
  ip = IpAddressText(address, &port);
}

// A whole request for the library to read, and the client's socket for the answer. Reading
// never waits: the reader handed over the request only once it was whole.
class TWholeRequestStream final : public httplib::Stream {
 public:
  TWholeRequestStream(int sock, std::string_view request, bool hasBody, bool continueSent,
                      std::chrono::milliseconds writeTimeout, const std::atomic<bool>& stopping)
      : FSock(sock),
        FRequest(request),
        FHasBody(hasBody),
        FSkipContinue(continueSent),
        FWriteTimeout(writeTimeout),
        FStopping(stopping) {}

  // Whether the library read the request to its end and wanted no more: else it split the
  // connection's bytes otherwise than the reader, and the connection is out of step.
  bool ReadExactly() const { return FRead == FRequest.size() && !FWantedMore; }
  bool WriteFailed() const { return FWriteFailed; }

  bool is_readable() const override { return FRead < FRequest.size(); }
  bool is_writable() const override {
    for (const auto deadline = Clock::now() + FWriteTimeout;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (FStopping || left.count() <= 0) return false;
      pollfd ready{FSock, POLLOUT, 0};
      const int n = poll(&ready, 1, static_cast<int>(std::min(left, kStopCheck).count()));
      if (n > 0) return true;
      if (n < 0 && errno != EINTR) return false;
    }
  }

  ssize_t read(char* ptr, size_t size) override {
    if (FRead == FRequest.size()) {
      // A request without a body ends with its head; the library reads a POST's to its end.
      if (!FHasBody) return 0;
      FWantedMore = true;
      return -1;
    }
    const std::size_t count = std::min(size, FRequest.size() - FRead);
    std::memcpy(ptr, FRequest.data() + FRead, count);
    FRead += count;
    return static_cast<ssize_t>(count);
  }

  // Writes what the socket takes now (the library writes the rest), so that a client that
  // stops reading is given up after the write time-out.
  ssize_t write(const char* ptr, size_t size) override {
    // The reader answered "100 Continue" before the body came; the library's comes too late.
    if (std::exchange(FSkipContinue, false) && std::string_view(ptr, size) == kContinueAnswer)
      return static_cast<ssize_t>(size);
    for (;;) {
      if (!is_writable()) break;
      const ssize_t n = send(FSock, ptr, size, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n >= 0) return n;
      if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) break;
    }
    FWriteFailed = true;
    return -1;
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override { AddressOf(FSock, true, ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { AddressOf(FSock, false, ip, port); }
  socket_t socket() const override { return FSock; }

 private:
  int FSock;
  std::string_view FRequest;
  std::size_t FRead = 0;
  bool FHasBody;
  bool FWantedMore = false;
  bool FSkipContinue;
  bool FWriteFailed = false;
  std::chrono::milliseconds FWriteTimeout;
  const std::atomic<bool>& FStopping;
};

// A socket listening on 127.0.0.1:port, without SO_REUSEPORT: that would let a second service
// bind a port in use and take half of its requests.
platform::UniqueFd ListenOnLoopback(int port) {
  platform::UniqueFd sock(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!sock.Valid()) return sock;
  const int yes = 1;
  setsockopt(sock.Get(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(sock.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      listen(sock.Get(), SOMAXCONN) != 0)
    sock.Close();
  return sock;
}

}  // namespace

TBoundedServer::TBoundedServer(TServerLimits limits) : FLimits(limits) {
  FRouter.set_payload_max_length(FLimits.sizes.body);
  // What the answers' Keep-Alive header promises.
  FRouter.set_keep_alive_max_count(std::max<std::size_t>(1, FLimits.requestsPerConnection));
  FRouter.set_keep_alive_timeout(std::chrono::ceil<std::chrono::seconds>(FLimits.idleTimeout).count());
}

TBoundedServer::~TBoundedServer() { Stop(); }

void TBoundedServer::SetLogger(httplib::Logger logger) {
  FLogger = logger;
  FRouter.set_logger(std::move(logger));
}

int TBoundedServer::Start(int port) {
  if (FReader) return 0;
  FListening = ListenOnLoopback(port);
  sockaddr_in bound{};
  socklen_t length = sizeof bound;
  if (!FListening.Valid() || getsockname(FListening.Get(), reinterpret_cast<sockaddr*>(&bound), &length) != 0)
    return 0;
  FWorkers = std::make_unique<httplib::ThreadPool>(std::max<std::size_t>(1, FLimits.workers));
  FReader = std::make_unique<TConnectionReader>(
      FListening.Get(), FLimits,
      [this](TWholeRequest request) {
        // The library's queue takes copyable tasks only.
        auto shared = std::make_shared<TWholeRequest>(std::move(request));
        FWorkers->enqueue([this, shared] { Answer(std::move(*shared)); });
      },
      [this](const std::string& method, const std::string& target, int status) {
        LogReaderAnswer(method, target, status);
      });
  FReader->Start();
  return ntohs(bound.sin_port);
}

void TBoundedServer::Stop() {
  FStopping = true;
  if (FReader) FReader->Stop();
  FListening.Close();
  if (FWorkers) {
    FWorkers->shutdown();
    FWorkers.reset();
  }
  FReader.reset();
  FStopping = false;
}

void TBoundedServer::Answer(TWholeRequest request) {
  TClientConnection& connection = *request.connection;
  const bool last =
      request.endsConnection || connection.served + 1 >= std::max<std::size_t>(1, FLimits.requestsPerConnection);
  bool keepOpen = false;
  {
    TWholeRequestStream stream(connection.socket.Get(), request.bytes, request.hasBody, request.continueSent,
                               FLimits.writeTimeout, FStopping);
    bool closed = false;
    const bool answered = FRouter.process_request(stream, last, closed, nullptr);
    // A client that ended sending after several requests has the rest of them answered too.
    const bool moreToCome = !connection.ended || !connection.unread.empty();
    keepOpen = answered && !closed && !last && moreToCome && stream.ReadExactly() && !stream.WriteFailed();
  }
  ++connection.served;
  ReleaseBuffer(request.bytes);
  FReader->GiveBack(std::move(request.connection), keepOpen);
}

void TBoundedServer::LogReaderAnswer(const std::string& method, const std::string& target, int status) const {
  if (!FLogger) return;
  httplib::Request request;
  request.method = method;
  request.target = target;
  request.path = httplib::detail::decode_url(target.substr(0, target.find('?')), false);
  httplib::Response response;
  response.status = status;
  FLogger(request, response);
}

}  // namespace sample
