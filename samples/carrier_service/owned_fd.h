// TOwnedFd: a file descriptor (socket, epoll, eventfd) that is closed when its owner goes.
#pragma once

#include <unistd.h>

#include <utility>

namespace sample {

class TOwnedFd {
 public:
  TOwnedFd() = default;
  explicit TOwnedFd(int fd) : FFd(fd) {}
  TOwnedFd(TOwnedFd&& other) noexcept : FFd(std::exchange(other.FFd, -1)) {}
  TOwnedFd& operator=(TOwnedFd&& other) noexcept {
    if (this != &other) {
      Close();
      FFd = std::exchange(other.FFd, -1);
    }
    return *this;
  }
  TOwnedFd(const TOwnedFd&) = delete;
  TOwnedFd& operator=(const TOwnedFd&) = delete;
  ~TOwnedFd() { Close(); }

  int Get() const { return FFd; }
  bool Valid() const { return FFd >= 0; }
  void Close() {
    if (FFd >= 0) ::close(FFd);
    FFd = -1;
  }

 private:
  int FFd = -1;
};

}  // namespace sample
