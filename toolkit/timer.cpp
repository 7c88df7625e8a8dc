/*
 * Drives a QTimer from the enabled flag and the interval. A change to either restarts it through
 * Update, which runs it only when enabled with a positive interval. Each timeout calls OnTimer
 * inside Guarded unless the component is being destroyed.
 */
#include "toolkit/timer.h"

#include <QTimer>

#include "toolkit/guard.h"

namespace tk {

TTimer::TTimer(TComponent* owner) : TComponent(owner), timer_(new QTimer(this)) {
  QObject::connect(timer_, &QTimer::timeout, this, [this] {
    if (!Destroying() && OnTimer) Guarded([this] { OnTimer(this); });
  });
  Update();
}

TTimer::~TTimer() {
  // Marking destruction first keeps any late timeout from calling OnTimer.
  MarkDestroying();
  timer_->stop();
}

void TTimer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Update();
}

void TTimer::SetInterval(int interval) {
  if (interval == interval_) return;
  interval_ = interval;
  Update();
}

void TTimer::Update() {
  timer_->stop();
  if (enabled_ && interval_ > 0) timer_->start(interval_);
}

}  // namespace tk
