/*
 * Arms a Qt basic timer from its properties; on each tick it first checks the awaited file and
 * then calls OnTimer. UpdateTimer is the one place that stops the timer, resets the completion
 * check and restarts, so every setter goes through it.
 */
#include "upvex/gui/file_poll_timer.h"

#include <algorithm>
#include <climits>
#include <QTimerEvent>

#include "platform/exception.h"
#include "platform/text_trim.h"
#include "toolkit/guard.h"

namespace zuv {

TFilePollTimer::TFilePollTimer(tk::TComponent* owner) : tk::TComponent(owner) {}

TFilePollTimer::~TFilePollTimer() {
  FEnabled = false;
  FTimer.stop();
}

void TFilePollTimer::SetFileName(std::string fileName) {
  fFileName = std::move(fileName);
  UpdateTimer();
}

void TFilePollTimer::SetTimeOut(std::uint32_t seconds) {
  fTimeout = seconds;
  UpdateTimer();
}

void TFilePollTimer::SetEnabled(bool enabled) {
  if (enabled == FEnabled) return;
  FEnabled = enabled;
  UpdateTimer();
}

void TFilePollTimer::SetInterval(std::uint32_t milliseconds) {
  if (milliseconds == FInterval) return;
  FInterval = milliseconds;
  UpdateTimer();
}

void TFilePollTimer::SetOnTimer(tk::TNotifyEvent handler) {
  fOnTimer = std::move(handler);
  UpdateTimer();
}

void TFilePollTimer::UpdateTimer() {
  FTimer.stop();
  fCompletion.Reset();
  // Any missing condition leaves the timer stopped; the interval is capped at INT32_MAX because
  // the Qt timer takes an int.
  if (FInterval == 0 || !FEnabled || !fOnTimer) return;
  FTimer.start(static_cast<int>(std::min<std::uint32_t>(FInterval, INT32_MAX)), this);
  if (!FTimer.isActive()) throw platform::Exception("No Timers are Available");
  fElapsed = 0;
}

void TFilePollTimer::timerEvent(QTimerEvent* event) {
  // Timer events with other ids belong to the base component.
  if (event->timerId() != FTimer.timerId()) {
    tk::TComponent::timerEvent(event);
    return;
  }
  tk::Guarded([this] { DoTimer(); });
}

void TFilePollTimer::DoTimer() {
  CheckFile();
  // Checked again because CheckFile may have just disabled the timer: on the tick that finds the
  // file or times out, OnTimer is not called.
  if (FEnabled && fOnTimer) fOnTimer(this);
}

void TFilePollTimer::CheckFile() {
  fElapsed += FInterval;
  if (platform::TrimView(fFileName).empty() || fTimeout == 0) return;
  if (fCompletion.IsComplete(fFileName)) {
    SetEnabled(false);
    if (OnFileFound) OnFileFound(this);
  } else if (fElapsed >= static_cast<std::int64_t>(fTimeout) * 1000) {
    SetEnabled(false);
    if (OnTimeout) OnTimeout(this);
  } else if (fProgressBar) {
    fProgressBar->StepIt();
  }
}

}  // namespace zuv
