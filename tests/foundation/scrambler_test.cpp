#include "foundation/scrambler.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/codepage.h"
#include "platform/exception.h"
#include "platform/files.h"
#include "platform/ini_file.h"
#include "platform/secret_mask.h"
#include "support/temp_dir.h"

namespace zuv {
namespace {

std::string Bytes(int from, int to) {
  std::string text;
  const int step = from <= to ? 1 : -1;
  for (int code = from;; code += step) {
    text += static_cast<char>(code);
    if (code == to) break;
  }
  return text;
}

int Code(const std::string& text, std::size_t index) {
  return static_cast<unsigned char>(text.at(index));
}

// What the text forms scramble or restore is a secret of the process from then on.
TEST(Scrambler, TextFormsRegisterTheirPlainTextAsASecret) {
  struct Case {
    std::string (*form)(std::string_view);
    std::string given;  // the scrambled form for the decrypting forms
    std::string plain;
  };
  const Case cases[] = {
      {EncryptText, "enc secret", "enc secret"},
      {EncryptTextNoSpace, "encNoSpace", "encNoSpace"},
      {DecryptText, platform::AnsiToUtf8(Cryptogram("dec secret", 2, true, 0, 0, 32, 255)), "dec secret"},
      {DecryptTextNoSpace, platform::AnsiToUtf8(Cryptogram("decNoSpace", 2, true, 0, 0, 33, 255)), "decNoSpace"},
  };
  for (const Case& c : cases) {
    platform::ForgetSecrets();
    ASSERT_EQ(platform::MaskSecrets(c.plain), c.plain);
    c.form(c.given);
    EXPECT_EQ(platform::MaskSecrets("[" + c.plain + "]"), "[********]") << c.plain;
  }
  platform::ForgetSecrets();
}

TEST(Scrambler, RotateInRangeReducesBySpanAndWrapsBySpanPlusOne) {
  // Range 32..255: span 223, wrap 224.
  EXPECT_EQ(RotateInRange(65, 10, 32, 255), 75);
  EXPECT_EQ(RotateInRange(250, 10, 32, 255), 36);    // 260 - 224
  EXPECT_EQ(RotateInRange(40, -20, 32, 255), 244);   // 20 + 224
  EXPECT_EQ(RotateInRange(100, 500, 32, 255), 154);  // 500 rem 223 = 54
  EXPECT_EQ(RotateInRange(100, -500, 32, 255), 46);  // -54
  EXPECT_EQ(RotateInRange(255, 223, 32, 255), 255);  // a whole span is no move
  for (int code = 32; code <= 255; ++code) {
    for (int offset : {-700, -223, -1, 0, 1, 222, 223, 224, 999}) {
      EXPECT_EQ(RotateInRange(RotateInRange(code, offset, 32, 255), -offset, 32, 255), code);
    }
  }
}

TEST(Scrambler, CheckFieldByHand) {
  // 0x1A3 = "1A3"; each digit moved up by 5: '6' 'F' '8'.
  EXPECT_EQ(EncodeCheckField(0x1A3, 5, 32, 255), "6F8");
  // Key 250 moves by 250 rem 223 = 27: '1'(49)->'L'(76), 'A'(65)->'\'(92), '3'(51)->'N'(78).
  EXPECT_EQ(EncodeCheckField(0x1A3, 250, 32, 255), "L\\N");
  EXPECT_EQ(DecodeCheckField("6F8", 5, 32, 255), 0x1A3);
  EXPECT_EQ(DecodeCheckField("L\\N", 250, 32, 255), 0x1A3);
  EXPECT_EQ(DecodeCheckField("ZZZ", 0, 32, 255), 0);
  EXPECT_EQ(DecodeCheckField("6F", 5, 32, 255), 0x1A);
}

// Worked by hand over 32..255 (span 223). Header 'A'(65) 'd'(100) '2'(50) 'W' 'X' 'Y' 'Z'
// (87..90): sum 569, + type 2 = 571 = 0x23B; check digits '2' '3' 'B' moved by 65 give 115 's',
// 116 't', 131 (0x83, "ƒ" in the code page). Text "Hi!" (72 105 33), step 100, offset from 50:
//   offset (100+50) mod 223 = 150: 72+150 = 222 (0xDE "Þ")
//   offset (100+150) mod 223 = 27: 105+27 = 132 (0x84 "„")
//   offset (100+27) mod 223 = 127: 33+127 = 160 (0xA0, no-break space)
TEST(Scrambler, DecryptsACryptogramWorkedByHand) {
  const std::string scrambled = "\u00DE\u201E\u00A0st\u0192Ad2WXYZ";
  EXPECT_EQ(DecryptText(scrambled), "Hi!");
  const std::string bytes = "\xDE\x84\xA0st\x83" "Ad2WXYZ";
  EXPECT_EQ(Cryptogram(bytes, 2, false, 0, 0, 32, 255), "Hi!");
  EXPECT_EQ(Cryptogram(bytes, 0, false, 0, 0, 32, 255), "Hi!");
}

// Worked by hand over 33..255 (span 222, wrap 223). Header 200 240 230 '!' '"' '#' '$':
// sum 808, + 2 = 810 = 0x32A; key 200: '3'(51) -> 251, '2'(50) -> 250, 'A'(65) -> 265 - 223 = 42
// ('*'). Text "Zq" (90 113), step 240, offset from 230:
//   offset (240+230) mod 222 = 26: 90+26 = 116 ('t')
//   offset (240+26) mod 222 = 44: 113+44 = 157 (0x9D, a C1 character in the code page)
TEST(Scrambler, DecryptsANoSpaceCryptogramWorkedByHand) {
  const std::string scrambled = "t\u009D\u00FB\u00FA*\u00C8\u00F0\u00E6!\"#$";
  EXPECT_EQ(DecryptTextNoSpace(scrambled), "Zq");
}

TEST(Scrambler, EncryptionLayoutWithForcedHeaderCharacters) {
  // Step 100 lies outside the step guard's zones, so it is stored as forced.
  const std::string out = Cryptogram("Hi!", 2, true, 50, 100, 32, 255);
  ASSERT_EQ(out.size(), 13u);
  const int key = Code(out, 6);
  EXPECT_EQ(Code(out, 7), 100);
  // The forced third character moved by the key, and once more by one when the first output
  // character would otherwise have been a blank or an apostrophe.
  const int third = RotateInRange(50, key, 32, 255);
  EXPECT_TRUE(Code(out, 8) == third || Code(out, 8) == RotateInRange(third, 1, 32, 255));
  int sum = 0;
  for (std::size_t i = 6; i < 13; ++i) sum += Code(out, i);
  EXPECT_EQ(DecodeCheckField(out.substr(3, 3), key, 32, 255), sum + 2);
  EXPECT_EQ(Cryptogram(out, 0, false, 0, 0, 32, 255), "Hi!");
}

TEST(Scrambler, StepsNearTheSpanOrHalfOfItAreMoved) {
  for (int step : {222, 110}) {
    const std::string out = Cryptogram("some text", 2, true, 40, step, 32, 255);
    EXPECT_NE(Code(out, out.size() - 6), step);
    EXPECT_EQ(Cryptogram(out, 0, false, 0, 0, 32, 255), "some text");
  }
}

TEST(Scrambler, FirstCharacterIsNeverABlankOrApostrophe) {
  for (int i = 0; i < 3000; ++i) {
    const std::string out = Cryptogram(std::string(1, static_cast<char>(32 + i % 224)), 2, true,
                                       0, 0, 32, 255);
    ASSERT_NE(out[0], ' ');
    ASSERT_NE(out[0], '\'');
    ASSERT_EQ(Cryptogram(out, 0, false, 0, 0, 32, 255), std::string(1, static_cast<char>(32 + i % 224)));
  }
}

TEST(Scrambler, EmptyTextInEveryForm) {
  EXPECT_EQ(EncryptText(""), "");
  EXPECT_EQ(DecryptText(""), "");
  EXPECT_EQ(EncryptTextNoSpace(""), "");
  EXPECT_EQ(DecryptTextNoSpace(""), "");
  EXPECT_EQ(Encrypt(""), "");
  EXPECT_EQ(Decrypt(""), "");
  EXPECT_EQ(Cryptogram("", 4, true, 0, 0, 32, 255), "");
  EXPECT_EQ(Cryptogram("", 4, false, 0, 0, 32, 255), "");
}

TEST(Scrambler, RoundTrips) {
  const std::string full = Bytes(1, 255);
  EXPECT_EQ(Decrypt(Encrypt(full)), full);
  const std::string upper = platform::AnsiToUtf8(Bytes(33, 255));
  EXPECT_EQ(DecryptText(EncryptText(upper)), upper);
  EXPECT_EQ(DecryptText(EncryptText("  padded  ")), "  padded  ");
  EXPECT_EQ(DecryptTextNoSpace(EncryptTextNoSpace("NoBlanks!")), "NoBlanks!");
  EXPECT_EQ(DecryptText(EncryptText("caf\u00e9 \u20ac")), "caf\u00e9 \u20ac");

  // Everything that comes out lies inside the range.
  const std::string ansi = platform::Utf8ToAnsi(EncryptText(upper));
  for (const char c : ansi) EXPECT_GE(static_cast<unsigned char>(c), 32);
  for (const char c : Encrypt(full)) EXPECT_NE(c, '\0');
}

TEST(Scrambler, EveryForcedHeaderCombinationRoundTrips) {
  const std::string text = "Password 123!";
  for (int third = 0; third <= 255; ++third) {
    for (int second = 0; second <= 255; ++second) {
      const std::string out = Cryptogram(text, 2, true, third, second, 32, 255);
      ASSERT_EQ(Cryptogram(out, 2, false, 0, 0, 32, 255), text) << third << " " << second;
      ASSERT_EQ(Cryptogram(out, 0, false, 0, 0, 32, 255), text) << third << " " << second;
    }
  }
}

TEST(Scrambler, TypeOneMovesCodesByOne) {
  EXPECT_EQ(Cryptogram("AB\xFF", 1, true, 0, 0, 32, 255), std::string("BC\0", 3));
  EXPECT_EQ(Cryptogram(std::string("BC\0", 3), 1, false, 0, 0, 32, 255), "AB\xFF");
  // Ten characters or fewer are always taken as type 1.
  for (const std::string text : {"a", "0123456789"}) {
    const std::string up = Cryptogram(text, 1, true, 0, 0, 32, 255);
    EXPECT_EQ(Cryptogram(up, 1, false, 0, 0, 32, 255), text);
    EXPECT_EQ(Cryptogram(up, 0, false, 0, 0, 32, 255), text);
  }
  // A text never scrambled decrypts with every code moved one down.
  EXPECT_EQ(DecryptText("plain text, long"), "ok`hm\x1fsdws+\x1fknmf");
}

TEST(Scrambler, TypeThreeKeepsTheText) {
  EXPECT_EQ(Cryptogram("abc", 3, true, 0, 0, 32, 255), "abc");
  EXPECT_EQ(Cryptogram("abc", 3, false, 0, 0, 32, 255), "abc");
  // Detected by its check field: sum of the header + 3, as three digits moved by the key.
  const std::string header = "ABCDEFG";  // 65+...+71 = 476, + 3 = 479 = 0x1DF
  const std::string text = "hello" + EncodeCheckField(479, 'A', 32, 255) + header;
  EXPECT_EQ(Cryptogram(text, 0, false, 0, 0, 32, 255), text);
}

TEST(Scrambler, UnsupportedTypeRaises) {
  for (const bool encrypt : {true, false}) {
    try {
      Cryptogram("abc", 4, encrypt, 0, 0, 32, 255);
      FAIL() << "no error";
    } catch (const platform::Exception& error) {
      EXPECT_STREQ(error.what(), "Cryptogram type 4 not supported");
    }
  }
}

TEST(Scrambler, ExplicitTypeTwoOfAShortTextKeepsIt) {
  EXPECT_EQ(Cryptogram("short", 2, false, 0, 0, 32, 255), "short");
}

TEST(Scrambler, ScrambledTextNeverHoldsTheInput) {
  const std::string samples[] = {"The quick brown fox jumps over the lazy dog.",
                                 std::string(100, '\x01'), std::string(100, '\xFF'), Bytes(1, 255),
                                 Bytes(255, 1)};
  for (const std::string& text : samples) {
    for (int third = 1; third <= 3; ++third) {
      for (int second = 1; second <= 255; ++second) {
        const std::string out = Cryptogram(text, 2, true, third, second, 1, 255);
        ASSERT_EQ(out.find(text), std::string::npos) << third << " " << second;
        ASSERT_EQ(Cryptogram(out, 0, false, 0, 0, 1, 255), text);
      }
    }
  }
}

TEST(Scrambler, ValuesSurviveAnIniFile) {
  testsupport::TempDir dir;
  const std::string file = dir.Path("values.ini");
  std::vector<std::string> texts;
  {
    platform::MemIniFile ini(file);
    for (int code = 33; code <= 255; ++code) {
      texts.push_back(platform::AnsiToUtf8(" " + std::string(1, static_cast<char>(code)) + " "));
      ini.WriteString("Values", "K" + std::to_string(code), EncryptText(texts.back()));
    }
    ini.UpdateFile();
  }
  platform::MemIniFile ini(file);
  for (int code = 33; code <= 255; ++code) {
    EXPECT_EQ(DecryptText(ini.ReadString("Values", "K" + std::to_string(code), "")),
              texts[static_cast<std::size_t>(code - 33)])
        << code;
  }
}

TEST(Scrambler, LargeTextThroughAFile) {
  testsupport::TempDir dir;
  std::string text;
  for (int i = 0; i < 1000; ++i) text += Bytes(1, 255);
  ASSERT_EQ(text.size(), 255000u);
  platform::WriteFileBytes(dir.Path("big.dat"), Encrypt(text));
  EXPECT_EQ(Decrypt(platform::ReadFileBytes(dir.Path("big.dat"))), text);
}

TEST(Scrambler, TwoEncryptionsDiffer) {
  const std::string first = EncryptText("same text");
  const std::string second = EncryptText("same text");
  EXPECT_NE(first, second);
  EXPECT_EQ(DecryptText(first), "same text");
  EXPECT_EQ(DecryptText(second), "same text");
}

// Saving a secret again scrambles it anew; the two forms are recognised as one value.
TEST(Scrambler, TwoScrambledFormsOfOneTextAreTheSameText) {
  const std::string first = EncryptText("pässword 1");
  std::string second = EncryptText("pässword 1");
  for (int i = 0; i < 20 && second == first; ++i) second = EncryptText("pässword 1");
  ASSERT_NE(first, second);
  struct Case {
    std::string a;
    std::string b;
    bool same;
  };
  for (const Case& c : {Case{first, second, true}, Case{first, first, true},
                        Case{first, EncryptText("pässword 2"), false},
                        Case{first, "pässword 1", false},  // a plain text is no scrambled form
                        Case{"pässword 1", "pässword 1", false},
                        Case{"", "", false}, Case{first, "", false},
                        Case{EncryptText("a"), EncryptText("a"), true}}) {
    EXPECT_EQ(SameEncryptedText(c.a, c.b), c.same) << c.a << " / " << c.b;
    EXPECT_EQ(SameEncryptedText(c.b, c.a), c.same) << c.b << " / " << c.a;
  }
}

TEST(Scrambler, CharactersOutsideTheCodePageAndInvalidText) {
  EXPECT_EQ(DecryptText(EncryptText("x\u0100y")), "x?y");
  const std::string invalid = "a\xC3(\xFF\x80z and some more";
  EXPECT_NO_THROW(DecryptText(EncryptText(invalid)));
  EXPECT_NO_THROW(DecryptText(invalid));
  EXPECT_NO_THROW(DecryptTextNoSpace(invalid));
}

}  // namespace
}  // namespace zuv
