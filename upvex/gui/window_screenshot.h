// A picture of a window once its page has been drawn, for the record of a run.
#pragma once

#include <chrono>
#include <string>

namespace tk {
class TForm;
class TWebBrowser;
}  // namespace tk

namespace zuv {

// Waits (up to `patience`, events running) until the browser has completed its page and shows
// it drawn and settled, then saves what the form shows as a PNG file. A hidden form is shown for the
// moment of the picture. False when the file could not be written.
bool SaveWindowScreenshot(tk::TForm& form, tk::TWebBrowser& page, const std::string& path,
                          std::chrono::milliseconds patience = std::chrono::seconds(15));

}  // namespace zuv
