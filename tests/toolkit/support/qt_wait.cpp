/*
 * Helpers let a test wait without blocking Qt: WaitUntil polls a condition while handling events
 * until a timeout, Pump handles events for a fixed time, and Later schedules an action on qApp.
 * The pixel counters compare RGB values only.
 */
#include "support/qt_wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

namespace tktest {

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    // On timeout the condition is checked once more, so a late success still returns true.
    if (clock.elapsed() > timeoutMs) return done();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(2);
  }
  return true;
}

void Pump(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(2);
  }
}

void Later(std::function<void()> action, int ms) { QTimer::singleShot(ms, qApp, std::move(action)); }

int PixelsUnlike(const QImage& image, const QColor& background) {
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  // Alpha is forced to 0xFF on both sides, so only the RGB channels are compared.
  const QRgb reference = background.rgb() | 0xFF000000u;
  int count = 0;
  for (int y = 0; y < rgb.height(); ++y)
    for (int x = 0; x < rgb.width(); ++x)
      if ((rgb.pixel(x, y) | 0xFF000000u) != reference) ++count;
  return count;
}

int PixelsOf(const QImage& image, const QColor& color) {
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  // The matching pixels are all pixels minus those unlike `color`; for example, a 10×10 image with
  // 30 unlike pixels gives 70.
  return rgb.width() * rgb.height() - PixelsUnlike(rgb, color);
}

}  // namespace tktest
