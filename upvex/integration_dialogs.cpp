/*
 * Holds the headless dialogs and the process-wide slot for the installed dialogs. Installed
 * creates the headless default on first use, and SetIntegrationDialogs swaps another set into the
 * slot. The headless wait polls the file with TFileCompletion, pumping platform events between
 * polls.
 */
#include "upvex/integration_dialogs.h"

#include <algorithm>
#include <thread>

#include "foundation/logger.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/secret_mask.h"
#include "upvex/integration_result_file.h"

namespace zuv {
namespace {

constexpr std::chrono::milliseconds kPumpStep(10);

std::unique_ptr<TIntegrationDialogs>& Installed() {
  // The function-local static makes the headless dialogs present before any install, and
  // IntegrationDialogs never sees an empty slot.
  static std::unique_ptr<TIntegrationDialogs> dialogs = std::make_unique<THeadlessIntegrationDialogs>();
  return dialogs;
}

void Report(const std::string& line) {
  platform::WriteErrorLine(line);
  GlobalLog(line);
}

// Waits `span` while letting the window toolkit process its events every 10 ms.
void PumpFor(std::chrono::milliseconds span) {
  // Events are processed at least once even for a zero span; each sleep is the shorter of 10 ms
  // and the time left.
  const auto end = std::chrono::steady_clock::now() + span;
  while (true) {
    platform::ProcessPendingEvents();
    const auto now = std::chrono::steady_clock::now();
    if (now >= end) return;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kPumpStep, end - now));
  }
}

}  // namespace

THeadlessIntegrationDialogs::THeadlessIntegrationDialogs(std::chrono::milliseconds interval,
                                                         std::chrono::milliseconds timeout)
    : interval_(std::max(interval, std::chrono::milliseconds(1))), timeout_(timeout) {}

TRatingTypeChoice THeadlessIntegrationDialogs::ChooseRatingType() {
  Report("Integration: Rate auto quotes with Corvana or Vantora Online Rating? (no display: Cancel)");
  return {};
}

bool THeadlessIntegrationDialogs::WaitForIntegrationFile(const std::string& fileName,
                                                         const std::function<bool()>& stopWaiting) {
  Report("Vantora Integration: " + WaitingForText(fileName));
  TFileCompletion completion;
  // Elapsed counts whole intervals, not clock time, so time spent handling events is not counted
  // toward the time-out.
  std::chrono::milliseconds elapsed(0);
  while (!completion.IsComplete(fileName) && elapsed < timeout_ && !(stopWaiting && stopWaiting())) {
    PumpFor(interval_);
    elapsed += interval_;
  }
  // The result is file existence, so a time-out with a partly written file still returns true.
  return platform::FileExists(fileName);
}

std::string WaitingForText(const std::string& fileName) {
  return "Waiting for " + platform::ExpandFileName(platform::HostPath(fileName)) + " from Vantora";
}

TIntegrationDialogs& IntegrationDialogs() { return *Installed(); }

std::unique_ptr<TIntegrationDialogs> SetIntegrationDialogs(std::unique_ptr<TIntegrationDialogs> dialogs) {
  // A null argument is replaced by fresh headless dialogs, so the slot never holds null.
  if (!dialogs) dialogs = std::make_unique<THeadlessIntegrationDialogs>();
  std::swap(Installed(), dialogs);
  return dialogs;
}

}  // namespace zuv
