/*
 * Steps a percentage level back and forth for the window's pulse, mixes a colour with white at
 * that level, and reads Boolean setting text.
 */
#include "upvex/gui/colour_pulse.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "platform/convert.h"
#include "platform/exception.h"
#include "platform/utf8.h"

namespace zuv {

namespace {

// Rounds to the nearest integer, halves to even (the default floating-point rounding mode).
std::int64_t RoundHalfEven(double value) { return static_cast<std::int64_t>(std::nearbyint(value)); }

}  // namespace

void TColourPulse::Tick(std::int32_t step) {
  level_ = up_ ? level_ + step : level_ - step;
  // The level turns when the next step would leave 0..100: with step 10 it runs 0, 10, ..., 100,
  // 90, ..., 0 and then up again.
  if (level_ > 100 - step || level_ < step) up_ = !up_;
}

std::uint32_t TColourPulse::MixWithWhite(std::uint32_t colour, std::int32_t level) {
  std::uint32_t result = 0;
  for (int shift : {0, 8, 16}) {
    const double channel = static_cast<double>((colour >> shift) & 0xFFu);
    // Each channel is scaled by the level, and the rest of 255 is added: level 50 with channel 100
    // gives 50 + round(127.5) = 50 + 128 = 178. Level 100 keeps the channel, and level 0 gives
    // 255.
    const std::int64_t v = RoundHalfEven(channel * level / 100.0) +
                           RoundHalfEven(255.0 - level / 100.0 * 255.0);
    result |= static_cast<std::uint32_t>(std::clamp<std::int64_t>(v, 0, 255)) << shift;
  }
  return result;
}

bool StrToBoolText(std::string_view text) {
  std::int32_t number = 0;
  // Numbers are tried first, so "2" and "-1" are true and only "0" is false.
  if (platform::TryStrToInt(text, number)) return number != 0;
  if (platform::utf8::SameTextAscii(text, "TRUE")) return true;
  if (platform::utf8::SameTextAscii(text, "FALSE")) return false;
  throw platform::ConvertError(fmt::format("'{}' is not a valid boolean value", text));
}

}  // namespace zuv
