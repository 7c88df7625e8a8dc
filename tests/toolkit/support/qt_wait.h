// Waiting in the event loop for something a test expects, and looking at grabbed images.
#pragma once

#include <QColor>
#include <QImage>
#include <functional>

namespace tktest {

// Processes events until `done` holds or `timeoutMs` passes; returns `done()`. The wait ends
// as soon as `done` holds, so the deadline costs only a test that fails: it is long enough
// for a loaded machine running a sanitizer build.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 60000);
// Processes events for `ms` milliseconds.
void Pump(int ms);
// Runs `action` from the event loop after `ms` milliseconds.
void Later(std::function<void()> action, int ms = 0);
// The pixels of `image` whose colour differs from `background`.
int PixelsUnlike(const QImage& image, const QColor& background);
// The pixels of `image` of exactly `color`.
int PixelsOf(const QImage& image, const QColor& color);

}  // namespace tktest
