#include "bounded_server.h"

#include <arpa/inet.h>
#include <malloc.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace sample {

namespace {

using Clock = std::chrono::steady_clock;

// How often a wait looks whether the server is stopping.
constexpr std::chrono::milliseconds kStopCheck{100};

// Waits until the socket has the events (or was closed by the peer) before the deadline.
// False at the deadline and when the server stops (its listening socket is gone).
bool WaitForSocket(socket_t sock, short events, Clock::time_point deadline,
                   const std::atomic<socket_t>& listening) {
  for (;;) {
    if (listening == INVALID_SOCKET) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd ready{sock, events, 0};
    const int n = poll(&ready, 1, static_cast<int>(std::min(left, kStopCheck).count()));
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) return false;
  }
}

void AddressOf(socket_t sock, bool peer, std::string& ip, int& port) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  auto* any = reinterpret_cast<sockaddr*>(&address);
  if ((peer ? getpeername(sock, any, &length) : getsockname(sock, any, &length)) != 0) return;
  char text[INET6_ADDRSTRLEN] = "";
  if (address.ss_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
    inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
    port = ntohs(v4->sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address);
    inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
    port = ntohs(v6->sin6_port);
  }
  ip = text;
}

// One connection's stream: reads are buffered (the library reads request lines a byte at a
// time) and end at the current request's deadline.
class TDeadlineStream final : public httplib::Stream {
 public:
  TDeadlineStream(socket_t sock, std::chrono::milliseconds writeTimeout, const std::atomic<socket_t>& listening)
      : FSock(sock), FWriteTimeout(writeTimeout), FListening(listening) {}

  // Whether a next request starts before the idle time-out.
  bool AwaitRequest(Clock::time_point idleDeadline) {
    return FBegin < FEnd || WaitForSocket(FSock, POLLIN, idleDeadline, FListening);
  }
  void StartRequest(Clock::time_point readDeadline) { FReadDeadline = readDeadline; }
  // Whether a read failed (the deadline passed, the client closed or reset the connection):
  // the rest of the connection is no longer in step with its requests.
  bool ReadFailed() const { return FReadFailed; }

  bool is_readable() const override {
    if (FBegin < FEnd || WaitForSocket(FSock, POLLIN, FReadDeadline, FListening)) return true;
    FReadFailed = true;
    return false;
  }
  bool is_writable() const override {
    return WaitForSocket(FSock, POLLOUT, Clock::now() + FWriteTimeout, FListening);
  }

  ssize_t read(char* ptr, size_t size) override {
    if (FBegin == FEnd) {
      if (!is_readable()) return -1;
      ssize_t n;
      do n = recv(FSock, FBuffer.data(), FBuffer.size(), 0);
      while (n < 0 && errno == EINTR);
      if (n <= 0) {
        FReadFailed = true;
        return n;
      }
      FBegin = 0;
      FEnd = static_cast<std::size_t>(n);
    }
    const std::size_t count = std::min(size, FEnd - FBegin);
    std::memcpy(ptr, FBuffer.data() + FBegin, count);
    FBegin += count;
    return static_cast<ssize_t>(count);
  }

  // Writes what the socket takes now (the library writes the rest), so that a client that
  // stops reading is given up after the write time-out instead of blocking the worker.
  ssize_t write(const char* ptr, size_t size) override {
    for (;;) {
      if (!is_writable()) return -1;
      const ssize_t n = send(FSock, ptr, size, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n >= 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) return n;
    }
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override { AddressOf(FSock, true, ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { AddressOf(FSock, false, ip, port); }
  socket_t socket() const override { return FSock; }

 private:
  socket_t FSock;
  std::chrono::milliseconds FWriteTimeout;
  const std::atomic<socket_t>& FListening;
  Clock::time_point FReadDeadline = Clock::now();
  mutable bool FReadFailed = false;
  std::array<char, 4096> FBuffer{};
  std::size_t FBegin = 0;
  std::size_t FEnd = 0;
};

}  // namespace

TBoundedServer::TBoundedServer(TServerLimits limits) : FLimits(limits) {
  const std::size_t workers = std::max<std::size_t>(1, FLimits.workers);
  // The library takes ownership of the queue it is given.
  new_task_queue = [workers] { return new httplib::ThreadPool(workers); };
}

bool TBoundedServer::process_and_close_socket(socket_t sock) {
  bool served = false;
  {
    TDeadlineStream stream(sock, FLimits.writeTimeout, svr_sock_);
    for (std::size_t left = std::max<std::size_t>(1, FLimits.requestsPerConnection); left > 0; --left) {
      if (!stream.AwaitRequest(Clock::now() + FLimits.idleTimeout)) break;
      stream.StartRequest(Clock::now() + FLimits.requestReadTimeout);
      bool closed = false;
      served = process_request(stream, left == 1, closed, nullptr);
      if (!served || closed || stream.ReadFailed()) break;
    }
  }
  shutdown(sock, SHUT_RDWR);
  close(sock);
  // A large request's documents are freed into this worker's own heap, which keeps them;
  // with many workers that would add up to a large request's peak for each of them.
  malloc_trim(0);
  return served;
}

}  // namespace sample
