// A date and time from its parts, for tests of the date helpers.
#pragma once

#include "platform/date_time.h"

namespace testsupport {

inline platform::DateTime At(int y, int m, int d, int h = 0, int n = 0, int s = 0, int ms = 0) {
  return platform::ComposeDateTime(platform::EncodeDate(y, m, d), platform::EncodeTime(h, n, s, ms));
}

}  // namespace testsupport
