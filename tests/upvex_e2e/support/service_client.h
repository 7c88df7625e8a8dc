// What the tests of the sample service's connections share: the built service started with a
// key file on a free port, and raw connections to it that send what they are told, a piece at
// a time, and read what comes back.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/service_program.h"
#include "support/temp_dir.h"

namespace e2e {

inline const std::string kServiceKey = "00112233445566778899aabbccddeeff";

// How long a test waits for what the service does; the wait ends as soon as it comes, so only
// a test that fails waits this long.
inline constexpr std::chrono::seconds kPatience{60};

// A connection to 127.0.0.1:port.
class RawConnection {
 public:
  explicit RawConnection(int port);
  ~RawConnection();
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool Connected() const { return connected_; }
  void Send(const std::string& bytes);
  // Sends nothing more (the reading side stays open).
  void EndSending();
  // What came until the service closed the connection; nothing when it still held it open
  // after the limit.
  std::optional<std::string> AnswerUntilClosed(std::chrono::milliseconds limit);
  // What came so far, waiting up to the limit for it to hold `text` (or for the close).
  std::string ReadUntil(const std::string& text, std::chrono::milliseconds limit);
  // Whether anything came or the connection was closed, not waiting.
  bool HeardFrom();

 private:
  // Reads what is there within the wait; false once the service closed the connection.
  bool ReadSome(std::chrono::milliseconds wait);

  int fd_;
  bool connected_ = false;
  bool closed_ = false;
  std::string received_;
};

#ifdef ZUV_CARRIER_SERVICE
// The built service with the options, a key file and a free port; started through the
// launcher (a program and its arguments, such as prlimit's) when one is given.
class RunningService {
 public:
  explicit RunningService(std::vector<std::string> options = {}, std::vector<std::string> launcher = {}) {
    options.insert(options.end(), {"--key-file", keyFolder_.Write("key", kServiceKey + "\n"), "--port", "0", "--quiet"});
    if (!launcher.empty()) {
      options.insert(options.begin(), ServiceProgram());
      options.insert(options.begin(), launcher.begin() + 1, launcher.end());
    }
    run_ = std::make_unique<ServiceRun>(launcher.empty() ? ServiceProgram() : launcher.front(), options);
    port_ = run_->Port();
  }
  int Port() const { return port_; }
  std::string Output() { return run_->OutputWith(""); }

 private:
  testsupport::TempDir keyFolder_;
  std::unique_ptr<ServiceRun> run_;
  int port_ = 0;
};
#endif

}  // namespace e2e
