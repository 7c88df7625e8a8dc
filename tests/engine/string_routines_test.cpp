/*
 * Tests the string routine set by calling each routine by name through ExecuteRoutine against
 * tables of arguments and expected results. The cases fix how lengths and positions are counted.
 * LeftStr, RightStr, MidStr and ReverseStr count characters and keep surrogate pairs whole, while
 * PosEx, ReadStrPos, StuffStr, StringLength and HexStringEncode work on UTF-16 units. Byte-based
 * encodings give each character one byte and turn characters that have none into "?". Errors
 * surface as platform::Exception messages with the caller's value unchanged, and a last test
 * resolves nested calls through a parser.
 */
#include "engine/string_routines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/parser.h"
#include "platform/exception.h"
#include "support/temp_dir.h"

namespace zuv {
namespace {

class StringRoutinesTest : public ::testing::Test {
 protected:
  // Also fails the test when the name is not registered, so a wrong name cannot pass as "NOTSET".
  std::string Call(const std::string& name, TStringList args) {
    std::string value = "NOTSET";
    EXPECT_TRUE(set_.ExecuteRoutine(name, args, value)) << name;
    return value;
  }

  // Returns the exception text and checks that value was left untouched. "(no error)" makes a
  // missing throw show up as a mismatch.
  std::string ErrorOf(const std::string& name, TStringList args) {
    std::string value = "NOTSET";
    try {
      set_.ExecuteRoutine(name, args, value);
    } catch (const platform::Exception& e) {
      EXPECT_EQ(value, "NOTSET");
      return e.what();
    }
    return "(no error)";
  }

  TzuvIIStrUtils_cpII set_;
};

struct RoutineCase {
  const char* routine;
  std::vector<std::string> args;
  std::string expected;
};

// U+1F600 (outside the Basic Multilingual Plane: two UTF-16 code units).
const std::string kSmile = "\xF0\x9F\x98\x80";

TEST_F(StringRoutinesTest, RegistersTheRoutinesInOrder) {
  const char* names[] = {"Uppercase",       "SameText",        "Pad",          "StringReplace",
                         "Trim",            "LowerCase",       "ContainsStr",  "ContainsText",
                         "StartsStr",       "StartsText",      "EndsStr",      "EndsText",
                         "LeftStr",         "RightStr",        "ZipCleanup",   "MidStr",
                         "ReplaceStr",      "ReplaceText",     "ReverseStr",   "DupeStr",
                         "PosEx",           "ReadStrPos",      "StuffStr",     "StringLength",
                         "HexStringEncode", "HexStringDecode", "Base64Encode", "Base64Decode",
                         "HTTPEncode",      "HTTPDecode",      "HTMLEncode",   "HTMLDecode"};
  const TInstructionsBroker& broker = set_.InstructionsBroker();
  // Registration order is fixed: index 26 is Base64Encode, and lookup finds it from
  // "base64encode".
  ASSERT_EQ(broker.Count(), 32);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(broker.Name(i), names[i]);
  EXPECT_EQ(broker.GetIndex("base64encode"), 26);
  int data = 0;
  TzuvIIStrUtils_cpII withData(&data);
  EXPECT_EQ(withData.Data(), &data);
}

TEST_F(StringRoutinesTest, OneArgumentTooManyRaisesTheCountError) {
  const TInstructionsBroker& broker = set_.InstructionsBroker();
  for (int i = 0; i < broker.Count(); ++i) {
    const std::string name = broker.Name(i);
    const int expected = broker.Item(i).ParamCount;
    // Every routine has a fixed count of at least one. For a one-argument routine X the call gets
    // {"1","1"} and expects "X: 2 items found but 1 expected.\r\n1\r\n1\r\n".
    ASSERT_GE(expected, 1) << name;
    const TStringList args(static_cast<std::size_t>(expected + 1), "1");
    std::string message = name + ": " + std::to_string(expected + 1) + " items found but " +
                          std::to_string(expected) + " expected.\r\n";
    for (int k = 0; k <= expected; ++k) message += "1\r\n";
    EXPECT_EQ(ErrorOf(name, args), message);
  }
}

TEST_F(StringRoutinesTest, CaseAndComparison) {
  // SameText and Uppercase/LowerCase fold ASCII letters only ("Ä" vs "ä" gives "0"), while the
  // *Text routines also fold letters like Ä/ä but do no one-to-many folding such as ß to SS.
  // Starts* and Ends* take the prefix or suffix first and the text second. An empty prefix matches
  // ("1"), but an empty suffix or search text gives "0".
  const RoutineCase cases[] = {
      {"Uppercase", {"abc äöü xyz"}, "ABC äöü XYZ"},  // ASCII letters only
      {"LowerCase", {"ABC ÄÖÜ"}, "abc ÄÖÜ"},
      {"SameText", {"Hello", "hELLO"}, "1"},
      {"SameText", {"", ""}, "1"},
      {"SameText", {"Ä", "ä"}, "0"},
      {"SameText", {"a", "ab"}, "0"},
      {"ContainsStr", {"abc", "b"}, "1"},
      {"ContainsStr", {"abc", "B"}, "0"},
      {"ContainsStr", {"abc", ""}, "0"},
      {"ContainsText", {"Größe", "RÖSS"}, "0"},  // no one-to-many mappings
      {"ContainsText", {"Straße ÄRGER", "ärger"}, "1"},
      {"ContainsText", {"abc", ""}, "0"},
      {"StartsStr", {"ab", "abc"}, "1"},
      {"StartsStr", {"abc", "ab"}, "0"},
      {"StartsStr", {"", "x"}, "1"},
      {"StartsStr", {"AB", "abc"}, "0"},
      {"StartsText", {"ÉCO", "école"}, "1"},
      {"StartsText", {"", "x"}, "1"},
      {"EndsStr", {"bc", "abc"}, "1"},
      {"EndsStr", {"", "abc"}, "0"},
      {"EndsStr", {"BC", "abc"}, "0"},
      {"EndsText", {"BC", "abc"}, "1"},
      {"EndsText", {"Ω", "ωmega ω"}, "1"},
      {"EndsText", {"", "abc"}, "0"},
  };
  for (const RoutineCase& c : cases) EXPECT_EQ(Call(c.routine, c.args), c.expected) << c.routine << " " << c.args[0];
}

TEST_F(StringRoutinesTest, CuttingAndFilling) {
  // Pad takes text, fill, width and side. The side ignores case, and anything other than "right"
  // pads on the left. Only the fill's first character is used ("ab" fills with "a"), an empty fill
  // or a longer text leaves the text as is, and "é" counts as one. ZipCleanup trims, then drops
  // one trailing hyphen: " 12345-- " gives "12345-". MidStr clamps a start below 1 to 1.
  // ReadStrPos returns "" when the run passes the end ("abc",2,5) instead of clipping. StuffStr
  // treats start 0 as 1, and start length+1 appends.
  const RoutineCase cases[] = {
      {"Pad", {"7", "0", "3", "left"}, "007"},
      {"Pad", {"7", "0", "3", "RIGHT"}, "700"},
      {"Pad", {"7", "0", "3", ""}, "007"},
      {"Pad", {"7", "ab", "3", "Right"}, "7aa"},
      {"Pad", {"abcd", "0", "3", "left"}, "abcd"},
      {"Pad", {"é", "·", "3", "right"}, "é··"},
      {"Pad", {"7", "", "3", "left"}, "7"},
      {"Trim", {" \t x y \r\n"}, "x y"},
      {"Trim", {"\x01\x1F"}, ""},
      {"ZipCleanup", {"12345-  "}, "12345"},
      {"ZipCleanup", {"12345-6789"}, "12345-6789"},
      {"ZipCleanup", {" 12345-- "}, "12345-"},
      {"ZipCleanup", {"-"}, ""},
      {"ZipCleanup", {""}, ""},
      {"LeftStr", {"abc", "2"}, "ab"},
      {"LeftStr", {"abc", "10"}, "abc"},
      {"LeftStr", {"abc", "0"}, ""},
      {"LeftStr", {"abc", "-1"}, ""},
      {"LeftStr", {"a" + kSmile + "b", "2"}, "a" + kSmile},
      {"RightStr", {"abc", "2"}, "bc"},
      {"RightStr", {"abc", "5"}, "abc"},
      {"RightStr", {"abc", "0"}, ""},
      {"RightStr", {"a" + kSmile + "b", "2"}, kSmile + "b"},
      {"MidStr", {"abcdef", "2", "3"}, "bcd"},
      {"MidStr", {"abcdef", "0", "2"}, "ab"},
      {"MidStr", {"abcdef", "-5", "2"}, "ab"},
      {"MidStr", {"abcdef", "7", "2"}, ""},
      {"MidStr", {"abcdef", "3", "0"}, ""},
      {"MidStr", {"abcdef", "5", "99"}, "ef"},
      {"MidStr", {"a" + kSmile + "bc", "2", "2"}, kSmile + "b"},
      {"ReverseStr", {"abc"}, "cba"},
      {"ReverseStr", {"a" + kSmile + "é"}, "é" + kSmile + "a"},
      {"ReverseStr", {""}, ""},
      {"DupeStr", {"ab", "3"}, "ababab"},
      {"DupeStr", {"ab", "0"}, ""},
      {"DupeStr", {"ab", "-2"}, ""},
      {"ReadStrPos", {"abc", "2", "5"}, ""},
      {"ReadStrPos", {"abc", "2", "2"}, "bc"},
      {"ReadStrPos", {"abc", "1", "3"}, "abc"},
      {"ReadStrPos", {"abc", "3", "0"}, ""},
      {"ReadStrPos", {"a" + kSmile + "b", "2", "2"}, kSmile},
      {"ReadStrPos", {"a" + kSmile + "b", "3", "2"}, "b"},  // from the second unit of the pair
      {"StuffStr", {"abcdef", "2", "3", "XY"}, "aXYef"},
      {"StuffStr", {"abc", "4", "0", "d"}, "abcd"},
      {"StuffStr", {"abc", "0", "0", "X"}, "Xabc"},
      {"StuffStr", {"abc", "2", "0", "X"}, "aXbc"},
      {"StuffStr", {"a" + kSmile + "b", "2", "2", "-"}, "a-b"},
      {"StringLength", {""}, "0"},
      {"StringLength", {"héllo"}, "5"},
      {"StringLength", {"a" + kSmile}, "3"},
  };
  for (const RoutineCase& c : cases)
    EXPECT_EQ(Call(c.routine, c.args), c.expected) << c.routine << " " << c.args[0] << " " << c.args[1];
}

TEST_F(StringRoutinesTest, SearchingAndReplacing) {
  // PosEx takes sub, text and a 1-based offset. 0 acts as 1, an offset past the end or an empty
  // sub gives 0, and the offset parser accepts "$4" as 4. In "a"+smile+smile the pairs sit at
  // units 2-3 and 4-5, so offset 3, inside the first pair, finds the second pair at 4. ReplaceStr
  // is case-sensitive and scans left to right without overlap, so "aaa" with "aa" becomes "a"+"a".
  // ReplaceText and StringReplace ignore case.
  const RoutineCase cases[] = {
      {"PosEx", {"a", "banana", "3"}, "4"},
      {"PosEx", {"a", "banana", "0"}, "2"},
      {"PosEx", {"a", "banana", "1"}, "2"},
      {"PosEx", {"a", "banana", "6"}, "6"},
      {"PosEx", {"a", "banana", "7"}, "0"},
      {"PosEx", {"x", "banana", "1"}, "0"},
      {"PosEx", {"", "banana", "1"}, "0"},
      {"PosEx", {"b", "a" + kSmile + "b", "1"}, "4"},
      {"PosEx", {kSmile, "a" + kSmile + kSmile, "3"}, "4"},  // offset on a pair's second unit
      {"PosEx", {"na", "banana", "$4"}, "5"},
      {"ReplaceStr", {"aAa", "a", "b"}, "bAb"},
      {"ReplaceStr", {"aaa", "aa", "a"}, "aa"},
      {"ReplaceStr", {"abc", "", "x"}, "abc"},
      {"ReplaceText", {"aAa", "a", "b"}, "bbb"},
      {"ReplaceText", {"Ärger ärger", "ÄR", "x"}, "xger xger"},
      {"ReplaceText", {"ıab", "AB", "Z"}, "ıZ"},  // dotless i upper-cases to one byte less
      {"ReplaceText", {"ıı", "I", "i"}, "ii"},
      {"StringReplace", {"Hello hello", "HELLO", "x"}, "x x"},
      {"StringReplace", {"abc", "", "x"}, "abc"},
      {"StringReplace", {"aaa", "A", "aa"}, "aaaaaa"},  // replaced text is not searched again
  };
  for (const RoutineCase& c : cases)
    EXPECT_EQ(Call(c.routine, c.args), c.expected) << c.routine << " " << c.args[0] << " " << c.args[1];
}

TEST_F(StringRoutinesTest, Encodings) {
  // HexStringEncode writes each UTF-16 unit in uppercase hex with at least two digits: U+0100
  // gives "100" and the smile gives its two units. HexStringDecode turns each digit pair into the
  // character with that code, and a lone last digit becomes its own character ("414" gives "A",
  // 0x04). Base64 encodes one byte per character and, when decoding, skips whitespace and drops a
  // tail shorter than four. HTTPEncode writes spaces as "+", keeps the listed punctuation, and
  // escapes "€" as %80, so it does not use UTF-8. HTMLEncode leaves "'" alone, and numeric
  // entities may omit the final ";".
  const RoutineCase cases[] = {
      {"HexStringEncode", {"A"}, "41"},
      {"HexStringEncode", {"\n~"}, "0A7E"},
      {"HexStringEncode", {"\xC4\x80"}, "100"},  // U+0100
      {"HexStringEncode", {"\xE2\x82\xAC"}, "20AC"},
      {"HexStringEncode", {kSmile}, "D83DDE00"},
      {"HexStringEncode", {""}, ""},
      {"HexStringDecode", {"414"}, std::string("A\x04")},
      {"HexStringDecode", {"4142"}, "AB"},
      {"HexStringDecode", {"e9"}, "é"},
      {"HexStringDecode", {" 4"}, "\x04"},
      {"HexStringDecode", {""}, ""},
      {"Base64Encode", {"Man"}, "TWFu"},
      {"Base64Encode", {"Ma"}, "TWE="},
      {"Base64Encode", {"M"}, "TQ=="},
      {"Base64Encode", {""}, ""},
      {"Base64Encode", {"é"}, "6Q=="},
      {"Base64Encode", {"\xC4\x80"}, "Pw=="},  // above code 255: "?"
      {"Base64Decode", {"TWFu"}, "Man"},
      {"Base64Decode", {"TWE="}, "Ma"},
      {"Base64Decode", {"TQ=="}, "M"},
      {"Base64Decode", {"6Q=="}, "é"},
      {"Base64Decode", {"TWFuTW"}, "Man"},  // a shorter tail is ignored
      {"Base64Decode", {"TW Fu\r\nTWE="}, "ManMa"},
      {"Base64Decode", {""}, ""},
      {"HTTPEncode", {"a b&c"}, "a+b%26c"},
      {"HTTPEncode", {"AZaz09!$'()*-._@"}, "AZaz09!$'()*-._@"},
      {"HTTPEncode", {"é/€"}, "%E9%2F%80"},
      {"HTTPEncode", {kSmile}, "%3F"},
      {"HTTPDecode", {"a+b%26c"}, "a b&c"},
      {"HTTPDecode", {"100%%"}, "100%"},
      {"HTTPDecode", {"%e9%80"}, "é€"},
      {"HTTPDecode", {"é"}, "é"},
      {"HTMLEncode", {"<A> & \"q\" 'a'"}, "&lt;A&gt; &amp; &quot;q&quot; 'a'"},
      {"HTMLDecode", {"&lt;&#65;&gt;"}, "<A>"},
      {"HTMLDecode", {"&quot;&amp;x"}, "\"&x"},
      {"HTMLDecode", {"&#x41;&#65"}, "AA"},
      {"HTMLDecode", {"&#128512;"}, kSmile},
      {"HTMLDecode", {"plain é"}, "plain é"},
  };
  for (const RoutineCase& c : cases) EXPECT_EQ(Call(c.routine, c.args), c.expected) << c.routine << " " << c.args[0];
  // Round trips: decoding then encoding restores the entity form, and the URL pair returns the
  // original text.
  EXPECT_EQ(Call("HTMLEncode", {Call("HTMLDecode", {"&lt;&#65;&gt;"})}), "&lt;A&gt;");
  EXPECT_EQ(Call("HTTPDecode", {Call("HTTPEncode", {"x = 1 & y"})}), "x = 1 & y");
}

TEST_F(StringRoutinesTest, Errors) {
  // HTTPDecode reports the 1-based position of the "%" ("a%zz" gives 2). HTMLDecode reports a
  // 0-based UTF-16 position of the "&" and shows it with the character after it, so kSmile+"&é"
  // reports position 2 because the pair takes two units. 1114112 is one past the highest Unicode
  // code point. The hex digits are parsed as a "$" integer, which is why the errors name "$4G" and
  // "$".
  const RoutineCase cases[] = {
      {"LeftStr", {"abc", "x"}, "'x' is not a valid integer value"},
      {"Pad", {"7", "0", "three", "left"}, "'three' is not a valid integer value"},
      {"HexStringDecode", {"4G"}, "'$4G' is not a valid integer value"},
      {"HexStringDecode", {"41 "}, "'$' is not a valid integer value"},
      {"HTTPDecode", {"abc%"}, "Error decoding URL style (%XX) encoded string at position 4"},
      {"HTTPDecode", {"%4"}, "Error decoding URL style (%XX) encoded string at position 1"},
      {"HTTPDecode", {"a%zz"}, "Invalid URL encoded character (%zz) at position 2"},
      {"HTMLDecode", {"ab&x"}, "Invalid HTML encoded character (&x) at position 2"},
      {"HTMLDecode", {"ab&"}, "Invalid HTML encoded character (&) at position 2"},
      {"HTMLDecode", {"&amx;"}, "Invalid HTML encoded character (&a) at position 0"},
      {"HTMLDecode", {kSmile + "&é"}, "Invalid HTML encoded character (&é) at position 2"},
      {"HTMLDecode", {"&#1114112;"}, "Invalid HTML encoded character (&#) at position 0"},
      {"HTMLDecode", {"&#zz;"}, "'zz' is not a valid integer value"},
  };
  for (const RoutineCase& c : cases) EXPECT_EQ(ErrorOf(c.routine, c.args), c.expected) << c.routine << " " << c.args[0];
}

// The set answers calls that the parser hands it.
TEST(StringRoutinesParserTest, ResolvesCallsOfAStatement) {
  testsupport::TempDir temp;
  testsupport::ScopedEnv env("TMPDIR", temp.Path().c_str());
  TParserObj parser;
  // The parser handles nothing itself: every call is forwarded to the set through
  // OnExecuteRoutineEvent.
  TzuvIIStrUtils_cpII set(&parser);
  parser.OnExecuteRoutineEvent = [&](const std::string& name, TStringList& args, std::string& value) {
    set.ExecuteRoutine(name, args, value);
  };
  // The inner [StringLength("abc")] resolves to 3 before pad runs. Names ignore case, and the
  // unquoted left and ok are taken as text, giving "007" and "OK".
  EXPECT_EQ(parser.ResolveStatement("[pad(\"7\",\"0\",[StringLength(\"abc\")],left)]-[UPPERCASE(ok)]"),
            "007-OK");
  // The count error from the set passes out through the parser as an exception.
  EXPECT_THROW(parser.ResolveStatement("[Trim(a,b)]"), platform::Exception);
}

}  // namespace
}  // namespace zuv
