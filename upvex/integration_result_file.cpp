/*
 * Each poll of TFileCompletion compares the file's size with the size from the previous poll.
 * TProducerGrace starts its grace timer the first time it sees the producer ended.
 */
#include "upvex/integration_result_file.h"

#include "platform/files.h"

namespace zuv {

bool TFileCompletion::IsComplete(const std::string& fileName) {
  const std::optional<std::int64_t> size =
      platform::FileExists(fileName) ? platform::FileSize(fileName) : std::nullopt;
  // A missing file gives nullopt, so two polls that both miss the file never count as complete.
  const bool complete = size && lastSize_ == size;
  lastSize_ = size;
  return complete;
}

bool TProducerGrace::ShouldStopWaiting() {
  if (gaveUp_) return true;
  if (!producerEnded_ || !producerEnded_()) return false;
  const auto now = std::chrono::steady_clock::now();
  if (!endSeen_) endSeen_ = now;
  gaveUp_ = now - *endSeen_ >= grace_;
  return gaveUp_;
}

}  // namespace zuv
