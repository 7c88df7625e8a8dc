// TTimer: calls OnTimer every Interval milliseconds while Enabled. Changing Interval or
// Enabled starts the count again. An exception in OnTimer goes to the application's handler
// and the timer goes on.
#pragma once

#include "toolkit/component.h"

class QTimer;

namespace tk {

class TTimer : public TComponent {
  Q_OBJECT
  Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
  Q_PROPERTY(int Interval READ Interval WRITE SetInterval)

 public:
  explicit TTimer(TComponent* owner = nullptr);
  ~TTimer() override;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  int Interval() const { return interval_; }
  void SetInterval(int interval);

  TNotifyEvent OnTimer;

 private:
  void Update();

  QTimer* timer_;
  bool enabled_ = true;
  int interval_ = 1000;
};

}  // namespace tk
