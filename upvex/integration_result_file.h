// The wait for the online rater's result file: a file is taken once it is complete (its size
// unchanged between two polls, so one still being written is not read half), and the wait
// gives up a short grace after the program started to produce the file has ended without it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace zuv {

// How long a result file may still come after its producer has ended.
inline constexpr std::chrono::seconds kResultFileGrace(5);

class TFileCompletion {
 public:
  // One poll: true when the file exists and has the size it had at the previous poll.
  bool IsComplete(const std::string& fileName);
  void Reset() { lastSize_.reset(); }

 private:
  std::optional<std::int64_t> lastSize_;
};

// Answers "stop waiting?" once `producerEnded` has been true for the grace; remembers that it
// gave up.
class TProducerGrace {
 public:
  TProducerGrace(std::function<bool()> producerEnded,
                 std::chrono::milliseconds grace = kResultFileGrace)
      : producerEnded_(std::move(producerEnded)), grace_(grace) {}

  bool ShouldStopWaiting();
  bool GaveUp() const { return gaveUp_; }

 private:
  std::function<bool()> producerEnded_;
  std::chrono::milliseconds grace_;
  std::optional<std::chrono::steady_clock::time_point> endSeen_;
  bool gaveUp_ = false;
};

}  // namespace zuv
