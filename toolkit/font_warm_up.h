// Reading the font configuration (fontconfig's files and caches) is the largest single cost
// of a program's first window, paid as soon as any control measures text, hidden or not. It
// can run on a thread of its own while the program does other start-up work.
#pragma once

#include <thread>

namespace tk {

class TFontConfigurationWarmUp {
 public:
  // Starts reading the configuration.
  TFontConfigurationWarmUp();
  // Waits until it is read: a read still under way when Qt first asks would be done twice.
  ~TFontConfigurationWarmUp();
  TFontConfigurationWarmUp(const TFontConfigurationWarmUp&) = delete;
  TFontConfigurationWarmUp& operator=(const TFontConfigurationWarmUp&) = delete;

 private:
  std::thread reader_;
};

}  // namespace tk
