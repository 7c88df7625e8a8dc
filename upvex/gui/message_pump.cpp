/*
 * Waits on the main thread by running pending events in short rounds until the duration has
 * passed.
 */
#include "upvex/gui/message_pump.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

namespace zuv {

void ProcessMessagesOnce() {
  if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void PumpFor(std::chrono::milliseconds duration) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < duration.count()) {
    ProcessMessagesOnce();
    // The 5 ms pause keeps the wait from spinning.
    QThread::msleep(5);
  }
}

}  // namespace zuv
