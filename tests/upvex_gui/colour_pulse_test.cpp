/*
 * Exercises `TColourPulse`, whose level moves up and down between 0 and 100 by the step passed to
 * each `Tick`. `MixWithWhite` blends a colour with white in proportion to a level, rounding halves
 * to even and clamping each channel to a byte, and `Colour` applies that blend at the pulse's
 * current level. It also covers `StrToBoolText`, which turns a text into a boolean or throws
 * `ConvertError`.
 */
#include "upvex/gui/colour_pulse.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/exception.h"

namespace zuv {
namespace {

// Records the level after each tick of a fresh pulse, which starts at level 0.
std::vector<int> Levels(int step, int ticks) {
  TColourPulse pulse;
  std::vector<int> levels;
  for (int i = 0; i < ticks; ++i) {
    pulse.Tick(step);
    levels.push_back(pulse.Level());
  }
  return levels;
}

TEST(ColourPulseTest, LevelRunsUpAndDownBetweenTheEnds) {
  EXPECT_EQ(Levels(10, 23), (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 90, 80,
                                              70, 60, 50, 40, 30, 20, 10, 0, 10, 20, 30}));
  // From 90, a step of 30 would pass 100, so the direction turns and the level drops to 60 without
  // touching 100. With step 10, reaching exactly 100 is allowed before turning.
  EXPECT_EQ(Levels(30, 8), (std::vector<int>{30, 60, 90, 60, 30, 0, 30, 60}));
  // A zero step never moves the level.
  EXPECT_EQ(Levels(0, 3), (std::vector<int>{0, 0, 0}));
}

TEST(ColourPulseTest, MixesTheDemoColourWithWhite) {
  constexpr std::uint32_t kColour = 0x00402010;  // red 0x10, green 0x20, blue 0x40
  // Level 0 is pure white and level 100 is the colour itself.
  EXPECT_EQ(TColourPulse::MixWithWhite(kColour, 0), 0x00FFFFFFu);
  EXPECT_EQ(TColourPulse::MixWithWhite(kColour, 100), kColour);
  // Level 50: round(c/2) + round(127.5) with halves to even: 8+128, 16+128, 32+128.
  EXPECT_EQ(TColourPulse::MixWithWhite(kColour, 50), 0x00A09088u);
  // Red 0x01 at 50: round(0.5) = 0 (to even), so 0 + 128; 0xFF gives 128 + 128, cut to 255.
  EXPECT_EQ(TColourPulse::MixWithWhite(0x000000FF, 50) & 0xFF, 0xFFu);
  EXPECT_EQ(TColourPulse::MixWithWhite(0x00000001, 50) & 0xFF, 0x80u);
  EXPECT_EQ(TColourPulse::MixWithWhite(0x00000003, 50) & 0xFF, 0x82u);
  // Levels outside 0..100 stay inside a byte per channel.
  EXPECT_EQ(TColourPulse::MixWithWhite(0, -10), 0x00FFFFFFu);
  EXPECT_EQ(TColourPulse::MixWithWhite(0, 150), 0u);
}

TEST(ColourPulseTest, ColourFollowsTheTicks) {
  TColourPulse pulse;
  // A new pulse sits at level 0, so its colour is white. Ten ticks of 10 reach 100, the pure
  // colour.
  EXPECT_EQ(pulse.Colour(0x000000FF), 0x00FFFFFFu);
  for (int i = 0; i < 10; ++i) pulse.Tick(10);
  EXPECT_EQ(pulse.Colour(0x000000FF), 0x000000FFu);
}

TEST(ColourPulseTest, BooleanTexts) {
  // Any integer text counts, including negative numbers and `$`-prefixed hexadecimal: nonzero is
  // true and zero is false. "true" and "False" are also accepted, so the words match without
  // regard to case.
  EXPECT_TRUE(StrToBoolText("1"));
  EXPECT_TRUE(StrToBoolText("-1"));
  EXPECT_TRUE(StrToBoolText("$10"));
  EXPECT_TRUE(StrToBoolText("true"));
  EXPECT_FALSE(StrToBoolText("0"));
  EXPECT_FALSE(StrToBoolText("False"));
  // Empty text, other words, and fractions throw.
  for (const char* bad : {"", "yes", "on", "1.5"})
    EXPECT_THROW(StrToBoolText(bad), platform::ConvertError) << bad;
}

}  // namespace
}  // namespace zuv
