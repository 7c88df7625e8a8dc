#include "upvex/gui/window_screenshot.h"

#include <QImage>

#include "foundation/logger.h"
#include "platform/paths.h"
#include "toolkit/form.h"
#include "toolkit/web_browser.h"
#include "upvex/gui/message_pump.h"

namespace zuv {

namespace {

// More than one colour: an empty or unpainted browser is a single flat colour.
bool ShowsAPage(const QImage& frame) {
  if (frame.isNull()) return false;
  const QImage rgb = frame.convertToFormat(QImage::Format_RGB32);
  const QRgb first = rgb.pixel(0, 0);
  for (int y = 0; y < rgb.height(); ++y)
    for (int x = 0; x < rgb.width(); ++x)
      if (rgb.pixel(x, y) != first) return true;
  return false;
}

}  // namespace

bool SaveWindowScreenshot(tk::TForm& form, tk::TWebBrowser& page, const std::string& path,
                          std::chrono::milliseconds patience) {
  const auto until = std::chrono::steady_clock::now() + patience;
  while (page.Busy() && std::chrono::steady_clock::now() < until)
    PumpFor(std::chrono::milliseconds(50));
  // A hidden window (a silent run) draws no page: it is shown for the picture only.
  const bool wasHidden = !form.Visible();
  if (wasHidden) form.Show();
  // The browser paints its page a few frames after the document completes or comes into
  // view (the background first, the text later): wait for a drawn page that stays the same.
  QImage last;
  while (std::chrono::steady_clock::now() < until) {
    PumpFor(std::chrono::milliseconds(150));
    const QImage frame = page.Grab();
    if (ShowsAPage(frame) && frame == last) break;
    last = frame;
  }
  const QImage picture = form.Grab();
  if (wasHidden) form.Hide();
  const bool saved = !picture.isNull() &&
                     picture.save(QString::fromStdString(platform::HostPath(path)), "PNG");
  if (!saved) GlobalLog("The window picture could not be saved to " + path);
  return saved;
}

}  // namespace zuv
