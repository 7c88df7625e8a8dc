#include "upvex/gui/window_screenshot.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <string_view>

#include "foundation/logger.h"
#include "platform/exception.h"
#include "platform/files.h"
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
  // Written as every whole file is, so a link planted in its place steers nothing.
  QByteArray png;
  QBuffer buffer(&png);
  bool saved =
      !picture.isNull() && buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "PNG");
  if (saved) {
    try {
      platform::WriteFileAtomically(
          path, std::string_view(png.constData(), static_cast<std::size_t>(png.size())));
    } catch (const platform::FileError&) {
      saved = false;
    }
  }
  if (!saved) GlobalLog("The window picture could not be saved to " + path);
  return saved;
}

}  // namespace zuv
