#include "toolkit/font_warm_up.h"

#include <fontconfig/fontconfig.h>

namespace tk {

// fontconfig keeps one current configuration for the process; Qt's font database takes it
// from there.
TFontConfigurationWarmUp::TFontConfigurationWarmUp() : reader_([] { (void)FcInit(); }) {}

TFontConfigurationWarmUp::~TFontConfigurationWarmUp() {
  if (reader_.joinable()) reader_.join();
}

}  // namespace tk
