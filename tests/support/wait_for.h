// Waiting for what a program started without waiting does. The wait ends as soon as it comes;
// the deadline, long enough for a loaded machine running a sanitizer build, only ends a test
// that fails.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace testsupport {

// Whether `done()` holds within a minute, asked every 10 ms.
template <class Done>
bool WaitFor(Done done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

inline bool WaitForFile(const std::string& hostPath) {
  return WaitFor([&hostPath] { return std::filesystem::exists(hostPath); });
}

}  // namespace testsupport
