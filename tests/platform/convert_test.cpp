/*
 * Tests the integer and floating-point text parsers and the routines that print numbers back as
 * text. Each rejected text is checked twice. The Try form must return false and leave its output
 * variable unchanged. The throwing form must raise ConvertError with a message that quotes the
 * text exactly as given. Float parsing and printing read the decimal separator from the
 * process-wide format settings, so the fixture that changes it restores them afterwards.
 */
#include "platform/convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/exception.h"
#include "platform/format_settings.h"

namespace {

using namespace platform;

TEST(StrToInt, AcceptedForms) {
  struct Case {
    const char* text;
    std::int32_t value;
  };
  // Decimal text is range-checked as signed 32-bit, so 2147483648 is refused, while hexadecimal
  // text marked by $, x, X, 0x or 0X may use all 32 bits.
  const Case cases[] = {
      {"0", 0},           {"42", 42},
      {"  42", 42},       {"+7", 7},
      {"-12", -12},       {"007", 7},
      {"$1F", 31},        {"x1f", 31},
      {"X10", 16},        {"0x10", 16},
      {"0XfF", 255},      {"-$10", -16},
      {" -0x10", -16},    {"2147483647", 2147483647},
      {"-2147483648", std::numeric_limits<std::int32_t>::min()},
      {"$7FFFFFFF", 2147483647},
      {"$FFFFFFFF", -1},  // hexadecimal digits fill all 32 bits
      {"$80000000", std::numeric_limits<std::int32_t>::min()},
  };
  for (const Case& c : cases) {
    // Seeded with 99, which is not the value of any case, so a Try call that succeeds without
    // writing its result would fail the next check.
    std::int32_t value = 99;
    EXPECT_TRUE(TryStrToInt(c.text, value)) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
    EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
  }
}

TEST(StrToInt, RejectedFormsKeepTheOriginalTextInTheMessage) {
  // Trailing blanks, a tab before the number, a blank after the sign, thousands separators and
  // values one past either end of the 32-bit range are all refused.
  for (const char* text : {"", " ", "-", "+", "$", "0x", "12 ", "1.5", "1e3", "abc", "--1",
                           "- 1", "\t1", "2147483648", "-2147483649", "$100000000", "0x1G",
                           "1,000"}) {
    std::int32_t value = 99;
    EXPECT_FALSE(TryStrToInt(text, value)) << text;
    EXPECT_EQ(value, 99) << text;
    try {
      StrToInt(text);
      ADD_FAILURE() << "no error for '" << text << "'";
    } catch (const ConvertError& e) {
      EXPECT_EQ(e.Message(), std::string("'") + text + "' is not a valid integer value");
    }
  }
}

TEST(StrToInt64, RangeAndHex) {
  EXPECT_EQ(StrToInt64("9223372036854775807"), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(StrToInt64("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(StrToInt64("2147483648"), 2147483648LL);
  // In 64 bits, $FFFFFFFF no longer reaches the sign bit and reads as 4294967295. Only sixteen F
  // digits give -1.
  EXPECT_EQ(StrToInt64("$FFFFFFFFFFFFFFFF"), -1);
  EXPECT_EQ(StrToInt64("$FFFFFFFF"), 4294967295LL);
  std::int64_t value = 0;
  EXPECT_FALSE(TryStrToInt64("9223372036854775808", value));
  EXPECT_FALSE(TryStrToInt64("$10000000000000000", value));
  EXPECT_THROW(StrToInt64("12x"), ConvertError);
}

TEST(IntToStr, Decimal) {
  EXPECT_EQ(IntToStr(0), "0");
  EXPECT_EQ(IntToStr(-42), "-42");
  // The 64-bit minimum is the one value whose magnitude does not fit in int64_t, so it is the edge
  // case for printing a sign and digits.
  EXPECT_EQ(IntToStr(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
}

// Restores the process-wide format settings after a test changes them.
class DecimalSeparatorTest : public ::testing::Test {
 protected:
  // Puts back the settings captured when the fixture was built, so later tests see the separator
  // they started with.
  void TearDown() override { SetDefaultFormatSettings(saved_); }
  void UseSeparator(char separator) {
    FormatSettings settings = DefaultFormatSettings();
    settings.decimalSeparator = separator;
    SetDefaultFormatSettings(settings);
  }

 private:
  FormatSettings saved_ = DefaultFormatSettings();
};

TEST(StrToFloat, AcceptedForms) {
  struct Case {
    const char* text;
    double value;
  };
  // A value of 1e-400 underflows to 0 and is accepted, while 1e400 in the rejected list overflows
  // and fails.
  const Case cases[] = {
      {"1.5", 1.5},    {" 1.5 ", 1.5}, {"-2", -2},     {"+.5", 0.5},   {"5.", 5},
      {"1e3", 1000},   {"1.5E-2", 0.015}, {"2e+2", 200}, {"007", 7},   {"1e-400", 0},
  };
  for (const Case& c : cases) {
    double value = -1;
    EXPECT_TRUE(TryStrToFloat(c.text, value)) << c.text;
    EXPECT_DOUBLE_EQ(value, c.value) << c.text;
  }
}

TEST(StrToFloat, RejectedForms) {
  // Hexadecimal forms, inf and nan are refused here, although the integer parser accepts the same
  // hexadecimal prefixes.
  for (const char* text : {"", " ", ".", "-", "1e", "1e+", "1.2.3", "1,5", "abc", "$10",
                           "0x10", "1e400", "inf", "nan", "1 2"}) {
    double value = 7;
    EXPECT_FALSE(TryStrToFloat(text, value)) << text;
    EXPECT_EQ(value, 7) << text;
    try {
      StrToFloat(text);
      ADD_FAILURE() << "no error for '" << text << "'";
    } catch (const ConvertError& e) {
      EXPECT_EQ(e.Message(), std::string("'") + text + "' is not a valid floating point value");
    }
  }
}

// With ',' as the separator, '.' is refused and printing writes ',', so text from FloatToStr
// parses back under the same settings.
TEST_F(DecimalSeparatorTest, FollowsTheProcessSeparator) {
  UseSeparator(',');
  EXPECT_DOUBLE_EQ(StrToFloat("1,25"), 1.25);
  EXPECT_THROW(StrToFloat("1.25"), ConvertError);
  EXPECT_EQ(FloatToStr(1.25), "1,25");
}

TEST(FloatToStr, GeneralFormatWith15Digits) {
  struct Case {
    double value;
    const char* text;
  };
  // At most 15 significant digits are printed, with no trailing zeros. Exponent form starts at a
  // magnitude of 1E15 and below 0.0001, and it has no plus sign or leading zeros.
  const Case cases[] = {
      {0, "0"},
      {1, "1"},
      {-3, "-3"},
      {0.1, "0.1"},
      {1234.5, "1234.5"},
      {-1234.5, "-1234.5"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {100, "100"},
      {1e20, "1E20"},
      {1.5e20, "1.5E20"},
      {123456789012345.0, "123456789012345"},
      {1234567890123456.0, "1.23456789012346E15"},
      {1e15, "1E15"},
      {0.0001, "0.0001"},
      {0.00012, "0.00012"},
      {0.00001, "1E-5"},
      {-1.5e-7, "-1.5E-7"},
      {0.1 + 0.2, "0.3"},
      {999999999999999.9, "1E15"},
  };
  for (const Case& c : cases) EXPECT_EQ(FloatToStr(c.value), c.text) << c.text;
  EXPECT_EQ(FloatToStr(std::numeric_limits<double>::infinity()), "INF");
  EXPECT_EQ(FloatToStr(-std::numeric_limits<double>::infinity()), "-INF");
  EXPECT_EQ(FloatToStr(std::nan("")), "NAN");
}

}  // namespace
