#include "upvex/gui/window_screenshot.h"

#include <QImage>

#include "foundation/logger.h"
#include "platform/paths.h"
#include "toolkit/form.h"
#include "toolkit/web_browser.h"
#include "upvex/gui/message_pump.h"

namespace zuv {

bool SaveWindowScreenshot(tk::TForm& form, tk::TWebBrowser& page, const std::string& path,
                          std::chrono::milliseconds patience) {
  const auto until = std::chrono::steady_clock::now() + patience;
  while (page.Busy() && std::chrono::steady_clock::now() < until)
    PumpFor(std::chrono::milliseconds(50));
  // A hidden window (a silent run) draws no page: it is shown for the picture only.
  const bool wasHidden = !form.Visible();
  if (wasHidden) form.Show();
  // The browser paints its frame a moment after the document completes or comes into view.
  PumpFor(std::chrono::milliseconds(wasHidden ? 800 : 300));
  const QImage picture = form.Grab();
  if (wasHidden) form.Hide();
  const bool saved = !picture.isNull() &&
                     picture.save(QString::fromStdString(platform::HostPath(path)), "PNG");
  if (!saved) GlobalLog("The window picture could not be saved to " + path);
  return saved;
}

}  // namespace zuv
