/*
 * A TCP connection to loopback with a single receive buffer. Every read goes through ReadSome,
 * which polls with a wait and appends to received_, so each reader sees all bytes that came so
 * far. closed_ latches once the peer ends the stream or recv fails.
 */
#include "support/service_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace e2e {

// When socket() fails, fd_ is -1, connect fails, and Connected() reports false.
RawConnection::RawConnection(int port) : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

RawConnection::~RawConnection() { close(fd_); }

// MSG_NOSIGNAL keeps a send to a closed peer from raising SIGPIPE; a short or failed send is
// ignored.
void RawConnection::Send(const std::string& bytes) { (void)send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }

void RawConnection::EndSending() { shutdown(fd_, SHUT_WR); }

bool RawConnection::ReadSome(std::chrono::milliseconds wait) {
  if (closed_) return false;
  pollfd ready{fd_, POLLIN, 0};
  // A timeout or a poll error counts as still open: the result is true and nothing is added.
  if (poll(&ready, 1, static_cast<int>(wait.count())) <= 0) return true;
  char buffer[4096];
  const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
  // A result of 0 means the peer closed its side, and an error is treated the same way.
  if (n <= 0) {
    closed_ = true;
    return false;
  }
  received_.append(buffer, static_cast<std::size_t>(n));
  return true;
}

std::optional<std::string> RawConnection::AnswerUntilClosed(std::chrono::milliseconds limit) {
  // Each round waits at most 50 ms, so the limit is overrun by about one round at most.
  for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;)
    if (!ReadSome(std::chrono::milliseconds(50))) return received_;
  return std::nullopt;
}

std::string RawConnection::ReadUntil(const std::string& text, std::chrono::milliseconds limit) {
  // The search covers everything received, including bytes from earlier calls, so text already
  // there ends the wait at once.
  for (auto end = std::chrono::steady_clock::now() + limit;
       received_.find(text) == std::string::npos && std::chrono::steady_clock::now() < end;)
    if (!ReadSome(std::chrono::milliseconds(50))) break;
  return received_;
}

bool RawConnection::HeardFrom() {
  // A zero wait makes poll return at once.
  ReadSome(std::chrono::milliseconds(0));
  return closed_ || !received_.empty();
}

}  // namespace e2e
