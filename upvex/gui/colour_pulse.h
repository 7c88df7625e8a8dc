// The main window's colour pulse: a level that runs between 0 and 100 percent in steps and
// back, and the colour between white (level 0) and the demo colour (level 100).
#pragma once

#include <cstdint>
#include <string_view>

namespace zuv {

class TColourPulse {
 public:
  // One timer tick: moves the level by step in the current direction and turns at the ends.
  void Tick(std::int32_t step);
  std::int32_t Level() const { return level_; }
  // The demo colour (0x00BBGGRR) mixed with white at the current level.
  std::uint32_t Colour(std::uint32_t demoColour) const { return MixWithWhite(demoColour, level_); }

  static std::uint32_t MixWithWhite(std::uint32_t colour, std::int32_t level);

 private:
  std::int32_t level_ = 0;
  bool up_ = true;
};

// A Boolean setting text as the class library reads it: a number (on when not zero) or
// "True"/"False" in any case; anything else raises platform::ConvertError.
bool StrToBoolText(std::string_view text);

}  // namespace zuv
