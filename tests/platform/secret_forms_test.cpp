// Every form of a secret that the README lists under "Secrets", made by this test's own encoders
// for random secrets (printable ASCII, accented Latin, Greek, Cyrillic, CJK; 4 to 64
// characters) at random places in random text, is masked whole; random text that holds no
// secret passes unchanged, also text full of "\", "%", "&#", "=" and words that look like
// Base64 or hexadecimal. Each round prints its seed with a failure; ZUV_MASK_SEED=<n> runs the
// rounds from another seed.
#include <gtest/gtest.h>
#include <libxml/HTMLparser.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/codepage.h"
#include "platform/secret_mask.h"
#include "platform/utf8.h"

// Named, so that a unity build's other test files in the same batch keep their own names.
namespace secret_forms_test {
namespace {

namespace utf8 = platform::utf8;
using platform::kSecretMask;

class Chance {
 public:
  explicit Chance(std::uint64_t seed) : engine_(seed) {}
  std::size_t Below(std::size_t n) { return static_cast<std::size_t>(engine_() % n); }
  bool OneIn(std::size_t n) { return Below(n) == 0; }
  std::size_t Between(std::size_t low, std::size_t high) { return low + Below(high - low + 1); }
  char32_t In(std::u32string_view characters) { return characters[Below(characters.size())]; }
  template <class T>
  const T& Pick(const std::vector<T>& items) {
    return items[Below(items.size())];
  }

 private:
  std::mt19937_64 engine_;
};

constexpr std::u32string_view kAscii =
    U" !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~";
constexpr std::u32string_view kLatin =
    U"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_.àáâãäåæçèéêëìíîïñòóôõöøùúûüýÿß"
    U"ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÑÒÓÔÕÖØÙÚÛÜÝĀāĄąĆćČčĐđĘęĞğİıŁłŃńŐőŒœŘřŚśŞşŠšŢţŰűŸŹźŻżŽž€µ";
constexpr std::u32string_view kGreek = U"ΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟΠΡΣΤΥΦΧΨΩαβγδεζηθικλμνξοπρστυφχψωάέήίόύώς0123456789";
constexpr std::u32string_view kCyrillic =
    U"АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдеёжзийклмнопрстуфхцчшщъыьэюя0123456789";
constexpr std::u32string_view kCjk =
    U"的一是不了人我在有他这中大来上国个到说们为子和你地出道也时年得就那要下以生会自着去之过家学对可她里后小么心多天而"
    U"能好都然没日于起还发成事只作当想看文无开手十用主行方又如前所本见经头面公同三已老从动两长𠀀𠮷😀🔑";

constexpr std::string_view kBase64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view kUrlSafeAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string Utf8(std::u32string_view text) { return utf8::FromCodePoints(text); }
std::string Utf8(char32_t c) { return utf8::Encode(c); }

std::string Hex(unsigned value, int digits, bool upper) {
  char text[16];
  std::snprintf(text, sizeof text, upper ? "%0*X" : "%0*x", digits, value);
  return text;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// --- Byte forms of a whole value

std::string Latin1Bytes(std::u32string_view text) {
  std::string bytes;
  for (const char32_t c : text) bytes += c <= 0xFF ? static_cast<char>(c) : '?';
  return bytes;
}

std::string Utf16Bytes(std::u32string_view text, bool littleEndian) {
  std::string bytes;
  for (const char16_t unit : utf8::ToUtf16(Utf8(text))) {
    const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    bytes += littleEndian ? low : high;
    bytes += littleEndian ? high : low;
  }
  return bytes;
}

std::string Base64(std::string_view bytes, std::string_view alphabet, bool padded) {
  std::string out;
  for (std::size_t at = 0; at < bytes.size(); at += 3) {
    std::uint32_t group = 0;
    const std::size_t count = std::min<std::size_t>(3, bytes.size() - at);
    for (std::size_t k = 0; k < 3; ++k)
      group = group << 8 | (k < count ? static_cast<unsigned char>(bytes[at + k]) : 0U);
    for (std::size_t k = 0; k < 4; ++k) {
      if (k <= count)
        out += alphabet[(group >> (18 - 6 * k)) & 0x3F];
      else if (padded)
        out += '=';
    }
  }
  return out;
}

std::string HexOfBytes(std::string_view bytes, bool upper) {
  std::string out;
  for (const unsigned char byte : bytes) out += Hex(byte, 2, upper);
  return out;
}

// --- Forms of one character

enum class Form {
  kAsWritten,
  kPlusForBlank,
  kQuestionMark,
  kPercentUtf8,
  kPercentCodePage,
  kQuotedPrintableUtf8,
  kQuotedPrintableCodePage,
  kNamedReference,
  kDecimalReference,
  kDecimalReferenceOpen,  // without ";"
  kHexReference,
  kHexReferenceOpen,
  kReferenceEscapedAgain,
  kReferencePercentEncoded,
  kJson,
  kJsonEscapedAgain,
  kUtf8BytesShown,
  kCodePageByteShown,
  kCount
};

const char* const kFormNames[] = {"as written",
                                  "+ for a blank",
                                  "? for no code-page byte",
                                  "percent UTF-8",
                                  "percent code page",
                                  "quoted-printable UTF-8",
                                  "quoted-printable code page",
                                  "named reference",
                                  "decimal reference",
                                  "decimal reference without ;",
                                  "hex reference",
                                  "hex reference without ;",
                                  "reference escaped again",
                                  "reference percent-encoded",
                                  "JSON escape",
                                  "JSON escaped again",
                                  "UTF-8 bytes one character per byte",
                                  "code-page byte by its code"};

struct Piece {
  std::string text;
  char open = 0;  // 'd' or 'x': a numeric reference without ";" that a digit would lengthen
};

std::string NamedReference(char32_t c) {
  static constexpr std::pair<char32_t, const char*> kXml[] = {
      {'&', "amp"}, {'<', "lt"}, {'>', "gt"}, {'"', "quot"}, {'\'', "apos"}};
  for (const auto& [named, name] : kXml)
    if (named == c) return std::string("&") + name + ";";
  const htmlEntityDesc* entity = htmlEntityValueLookup(static_cast<unsigned int>(c));
  return entity && entity->value == c ? std::string("&") + entity->name + ";" : std::string();
}

std::string JsonEscape(char32_t c, Chance& chance) {
  static constexpr std::pair<char32_t, char> kShort[] = {{'"', '"'},  {'/', '/'},  {'\b', 'b'}, {'\f', 'f'},
                                                         {'\n', 'n'}, {'\r', 'r'}, {'\t', 't'}};
  for (const auto& [escaped, letter] : kShort)
    if (escaped == c && chance.OneIn(2)) return std::string("\\") + letter;
  const bool upper = chance.OneIn(2);
  std::string out;
  for (const char16_t unit : utf8::ToUtf16(Utf8(c))) out += "\\u" + Hex(unit, 4, upper);
  return out;
}

std::string QuotedPrintable(std::string_view bytes, Chance& chance) {
  std::string out;
  for (std::size_t k = 0; k < bytes.size(); ++k) {
    if (k > 0 && chance.OneIn(3)) out += chance.OneIn(2) ? "=\r\n" : "=\n";
    out += "=" + Hex(static_cast<unsigned char>(bytes[k]), 2, true);
  }
  return out;
}

// The form `form` of character `c` (one character of a letter-case variant), or empty where
// the form has none for it.
Piece Encode(Form form, char32_t c, Chance& chance) {
  const std::string bytes = Utf8(c);
  const int codePageByte = platform::CodePointToAnsiByte(c);
  const bool upper = chance.OneIn(2);
  switch (form) {
    case Form::kAsWritten:
      return {bytes};
    case Form::kPlusForBlank:
      return {c == ' ' ? "+" : ""};
    case Form::kQuestionMark:
      return {};  // decided for the character of the secret itself, see Spell
    case Form::kPercentUtf8: {
      std::string out;
      for (const unsigned char byte : bytes) out += "%" + Hex(byte, 2, upper);
      return {out};
    }
    case Form::kPercentCodePage:
      return {codePageByte < 0 ? "" : "%" + Hex(static_cast<unsigned>(codePageByte), 2, upper)};
    case Form::kQuotedPrintableUtf8:
      return {QuotedPrintable(bytes, chance)};
    case Form::kQuotedPrintableCodePage:
      return {codePageByte < 0 ? "" : QuotedPrintable(std::string(1, static_cast<char>(codePageByte)), chance)};
    case Form::kNamedReference:
      return {NamedReference(c)};
    case Form::kDecimalReference:
      return {"&#" + std::to_string(c) + ";"};
    case Form::kDecimalReferenceOpen:
      return {"&#" + std::to_string(c), 'd'};
    case Form::kHexReference:
      return {std::string("&#") + (chance.OneIn(2) ? "x" : "X") + Hex(c, 1, upper) + ";"};
    case Form::kHexReferenceOpen:
      return {std::string("&#") + (chance.OneIn(2) ? "x" : "X") + Hex(c, 1, upper), 'x'};
    case Form::kReferenceEscapedAgain: {
      std::string reference = NamedReference(c);
      if (reference.empty() || chance.OneIn(2)) reference = "&#" + std::to_string(c) + ";";
      for (std::size_t again = chance.Between(1, 2); again > 0; --again) reference.insert(1, "amp;");
      return {reference};
    }
    case Form::kReferencePercentEncoded: {
      const std::string reference = chance.OneIn(2) ? "&#x" + Hex(c, 1, upper) + ";" : "&#" + std::to_string(c) + ";";
      std::string out;
      for (const unsigned char byte : reference)
        out += chance.OneIn(2) ? "%" + Hex(byte, 2, upper) : std::string(1, static_cast<char>(byte));
      return {out};
    }
    case Form::kJson:
      return {c == '\\' ? "\\\\" : JsonEscape(c, chance)};
    case Form::kJsonEscapedAgain: {
      if (c == '\\') return {"\\\\\\\\"};
      std::string escape = JsonEscape(c, chance);
      // Each escape's backslash escaped once or twice more.
      const std::string more = chance.OneIn(2) ? "\\\\" : "\\\\\\\\\\\\";
      for (std::size_t at = escape.find('\\'); at != std::string::npos; at = escape.find('\\', at + more.size() + 1))
        escape.insert(at, more);
      return {escape};
    }
    case Form::kUtf8BytesShown: {
      if (c < 0x80) return {};
      std::string out;
      for (const unsigned char byte : bytes) {
        const char32_t byCode = byte, byCodePage = platform::AnsiByteToCodePoint(byte);
        out += Utf8(chance.OneIn(2) ? byCode : byCodePage);
      }
      return {out};
    }
    case Form::kCodePageByteShown:
      return {c < 0x80 || codePageByte < 0 ? "" : Utf8(static_cast<char32_t>(codePageByte))};
    case Form::kCount:
      break;
  }
  return {};
}

// --- Letter case

enum class Case { kAsIs, kUpper, kLower, kMixed };
const char* const kCaseNames[] = {"as is", "upper case", "lower case", "mixed case"};

// Each character of `secret` in the letter case `mode`: "ß" upper-cased as "SS", as itself or as
// "ẞ", as carriers do.
std::vector<std::u32string> InCase(std::u32string_view secret, Case mode, Chance& chance) {
  const std::u32string sharpS = chance.Pick(std::vector<std::u32string>{U"SS", U"ß", U"ẞ"});
  std::vector<std::u32string> variants;
  for (const char32_t c : secret) {
    Case chosen = mode;
    if (mode == Case::kMixed) chosen = chance.OneIn(2) ? Case::kUpper : Case::kLower;
    if (chosen == Case::kUpper)
      variants.push_back(c == U'ß' ? sharpS : std::u32string(1, utf8::ToUpper(c)));
    else if (chosen == Case::kLower)
      variants.push_back(std::u32string(1, utf8::ToLower(c)));
    else
      variants.push_back(std::u32string(1, c));
  }
  return variants;
}

// --- The text around a form

std::string RandomWord(Chance& chance) {
  static const std::vector<std::string_view> kHostile = {
      "\\\\", "\\",  "%", "%2", "%zz", "%41x", "&",     "&#",  "&#1", "&amp;",     "&lt;",   "&#x", "=",    "==",
      "=\n",  "=3D", "+", "?",  "???", "\\u",  "\\u00", "%C3", "=C3", "&amp;amp;", "\\\\u0", "%26", "=\r\n"};
  switch (chance.Below(9)) {
    case 0:
      return std::string(chance.Pick(kHostile));
    case 1:
      return std::to_string(chance.Below(100000));
    case 2: {  // looks like Base64
      std::string word;
      for (std::size_t k = chance.Between(8, 59); k > 0; --k) word += kBase64Alphabet[chance.Below(64)];
      return word;
    }
    case 3: {  // looks like hexadecimal
      std::string word;
      for (std::size_t k = chance.Between(8, 59); k > 0; --k) word += "0123456789ABCDEFabcdef"[chance.Below(22)];
      return word;
    }
    default: {
      static const std::vector<std::u32string_view> kLetters = {U"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ",
                                                                U"àáâäçèéêëïñóôöøùúüßÀÉÖÜĀąČęŁńŒšŸž", kGreek, kCyrillic,
                                                                kCjk};
      const std::u32string_view letters = chance.Pick(kLetters);
      std::u32string word;
      for (std::size_t k = chance.Between(1, 10); k > 0; --k) word += chance.In(letters);
      return Utf8(word);
    }
  }
}

// Words with separators that no Base64 word runs across.
std::string RandomText(Chance& chance, std::size_t words) {
  static const std::vector<std::string_view> kSeparators = {" ",  " ",   " ",  ", ", "\n", "\t",
                                                            "; ", " = ", ": ", "\"", "(",  ")"};
  std::string text;
  for (std::size_t k = 0; k < words; ++k) {
    if (k > 0) text += chance.Pick(kSeparators);
    text += RandomWord(chance);
  }
  return text;
}

// --- The check

bool HasSpace(std::string_view text) { return text.find_first_of(" \t\r\n") != std::string_view::npos; }

std::string Shown(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else
      out += c;
  }
  return out;
}

// Base64 whose last line ends in a run of exactly 64 or 76 characters ("%2B" and "\/" are one,
// padding none) goes on in the next line's word.
bool EndsInWrappedLine(std::string_view text) {
  const std::size_t lineBreak = text.find_last_of('\n');
  const std::string_view last = lineBreak == std::string_view::npos ? text : text.substr(lineBreak + 1);
  std::size_t run = 0;
  for (std::size_t k = 0; k < last.size();) {
    const std::string_view rest = last.substr(k);
    const bool spelled = rest.size() >= 3 && rest[0] == '%' && rest[1] == '2' &&
                         std::string_view("bBfF").find(rest[2]) != std::string_view::npos;
    if (spelled || rest.starts_with("\\/")) {
      k += spelled ? 3 : 2;
      ++run;
    } else if (kBase64Alphabet.find(rest[0]) != std::string_view::npos || rest[0] == '-' || rest[0] == '_') {
      ++k;
      ++run;
    } else {
      ++k;
      run = 0;
    }
  }
  return run == 64 || run == 76;
}

// `form` between `before` and `after` comes out as one mask that holds all of it, and perhaps
// more of the word it stands in, but nothing else changes.
void ExpectMaskedWhole(const std::string& before, const std::string& form, const std::string& after,
                       const std::string& what) {
  const std::string text = before + form + after;
  const std::string masked = platform::MaskSecrets(text);
  const std::size_t at = masked.find(kSecretMask);
  const std::size_t tail = at == std::string::npos ? 0 : masked.size() - at - kSecretMask.size();
  std::string_view runOn = tail <= after.size() ? std::string_view(after).substr(0, after.size() - tail) : "";
  // The line break after full-width Base64, or after a last "=" that reads as a soft line
  // break, may go with the form.
  if (EndsInWrappedLine(before + form) || form.ends_with('=')) {
    if (runOn.starts_with("\r")) runOn.remove_prefix(1);
    if (runOn.starts_with("\n")) runOn.remove_prefix(1);
  }
  const bool whole = at != std::string::npos && at <= before.size() && tail <= after.size() &&
                     masked.compare(0, at, before, 0, at) == 0 &&
                     masked.compare(at + kSecretMask.size(), tail, after, after.size() - tail, tail) == 0 &&
                     !HasSpace(std::string_view(before).substr(at)) && !HasSpace(runOn);
  EXPECT_TRUE(whole) << what << "\n  form:   " << Shown(form) << "\n  text:   " << Shown(text)
                     << "\n  masked: " << Shown(masked);
}

std::u32string RandomSecret(Chance& chance, std::u32string_view characters) {
  std::u32string secret;
  for (std::size_t k = chance.OneIn(3) ? chance.Between(4, 8) : chance.Between(4, 64); k > 0; --k)
    secret += chance.In(characters);
  return secret;
}

std::string Folded(std::string_view text) { return utf8::LowerCase(utf8::UpperCase(text)); }

// Whether `text` holds one of `secrets` as written, in any letter case, "+" for a blank too.
bool HoldsAsWritten(std::string_view text, const std::vector<std::string>& secrets) {
  std::string folded = Folded(text), blanks = folded;
  std::replace(blanks.begin(), blanks.end(), '+', ' ');
  for (const std::string& secret : secrets)
    if (folded.find(Folded(secret)) != std::string::npos || blanks.find(Folded(secret)) != std::string::npos)
      return true;
  return false;
}

std::uint64_t FirstSeed() {
  const char* chosen = std::getenv("ZUV_MASK_SEED");
  return chosen ? std::strtoull(chosen, nullptr, 10) : 20261215;
}

constexpr std::size_t kRounds = 120;

std::u32string_view ScriptOfRound(std::size_t round) {
  static constexpr std::u32string_view kScripts[] = {kAscii,    kLatin, kGreek, kAscii, kLatin,
                                                     kCyrillic, kAscii, kLatin, kCjk};
  return kScripts[round % std::size(kScripts)];
}

class SecretFormsTest : public ::testing::Test {
 protected:
  ~SecretFormsTest() override { platform::ForgetSecrets(); }

  // Runs `body(chance, secret, secrets)` for each round, with its seed printed at a failure:
  // the round's random secret and all secrets registered.
  template <class Body>
  void ForEachRound(Body&& body) {
    const std::uint64_t first = FirstSeed();
    for (std::size_t round = 0; round < kRounds && !HasFailure(); ++round) {
      const std::uint64_t seed = first + round;
      SCOPED_TRACE("seed " + std::to_string(seed) + " (ZUV_MASK_SEED=" + std::to_string(first) + ", round " +
                   std::to_string(round) + ")");
      Chance chance(seed);
      const std::u32string secret = RandomSecret(chance, ScriptOfRound(round));
      const std::vector<std::string> secrets = Register(chance, secret);
      body(chance, secret, secrets);
    }
  }

  // The round's secret, with up to two other random secrets beside it; all of them.
  static std::vector<std::string> Register(Chance& chance, const std::u32string& secret) {
    platform::ForgetSecrets();
    std::vector<std::string> secrets = {Utf8(secret)};
    for (std::size_t k = chance.Below(3); k > 0; --k) secrets.push_back(Utf8(RandomSecret(chance, kLatin)));
    for (const std::string& each : secrets) platform::RegisterSecret(each);
    return secrets;
  }
};

// `secret` with each character in `form` (each in a form of its own for kCount) and in the
// letter case `mode`, soft line breaks between them if asked: a numeric reference without ";"
// is closed where what follows would lengthen it (nothing placed after the secret does).
std::string Spell(std::u32string_view secret, Form form, Case mode, bool softBreaks, Chance& chance) {
  const bool codePageHoldsOne = [&] {
    for (const char32_t c : secret)
      if (platform::CodePointToAnsiByte(c) >= 0) return true;
    return false;
  }();
  std::vector<Piece> pieces;
  const std::vector<std::u32string> variants = InCase(secret, mode, chance);
  for (std::size_t k = 0; k < secret.size(); ++k) {
    const Form chosen =
        form == Form::kCount ? static_cast<Form>(chance.Below(static_cast<std::size_t>(Form::kCount))) : form;
    if (chosen == Form::kQuestionMark && codePageHoldsOne && platform::CodePointToAnsiByte(secret[k]) < 0) {
      pieces.push_back({"?"});
      continue;
    }
    for (const char32_t c : variants[k]) {
      Piece piece = Encode(chosen, c, chance);
      if (piece.text.empty()) piece = {Utf8(c)};
      pieces.push_back(piece);
    }
  }
  std::string spelled;
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    if (k > 0 && softBreaks && chance.OneIn(3)) spelled += chance.OneIn(2) ? "=\r\n" : "=\n";
    spelled += pieces[k].text;
    // What follows must not read as more of the reference: a digit, its ";" or a "%".
    const char next = k + 1 < pieces.size() ? pieces[k + 1].text.front() : '\0';
    const bool continues = next == ';' || next == '%' || (pieces[k].open == 'd' ? IsDigit(next) : IsHexDigit(next));
    if (pieces[k].open != 0 && continues) spelled += ';';
  }
  return spelled;
}

TEST_F(SecretFormsTest, EveryListedFormOfRandomSecretsIsMaskedWhole) {
  ForEachRound([&](Chance& chance, const std::u32string& secret, const std::vector<std::string>&) {
    // A wrapped block begins a line of its own or follows a delimiter: its first line then has
    // the width of the others.
    const auto place = [&](const std::string& form, const std::string& what, bool wrapped = false) {
      static const std::vector<std::string_view> kBefore = {"",   " ", "\n", "\t", "\"", "<b>",
                                                            ": ", "=", "(",  ", ", "/"};
      static const std::vector<std::string_view> kBeforeBlock = {"\n", "\r\n", " ", "\"", "<b>", ": "};
      static const std::vector<std::string_view> kAfter = {" ", "\n", "\r\n", "\"", "</b>", ".", ";", ")", "&x=1"};
      ExpectMaskedWhole(
          RandomText(chance, chance.Below(8)) + std::string(chance.Pick(wrapped ? kBeforeBlock : kBefore)), form,
          std::string(chance.Pick(kAfter)) + RandomText(chance, chance.Below(8)),
          what + " of \"" + Utf8(secret) + "\"");
    };

    // Each character in one form, in each letter case, and each in a form of its own.
    for (std::size_t form = 0; form < static_cast<std::size_t>(Form::kCount); ++form) {
      const auto chosen = static_cast<Form>(form);
      place(Spell(secret, chosen, Case::kAsIs, chosen == Form::kQuotedPrintableUtf8, chance), kFormNames[form]);
    }
    for (const Case mode : {Case::kAsIs, Case::kUpper, Case::kLower, Case::kMixed}) {
      place(Spell(secret, Form::kAsWritten, mode, false, chance), kCaseNames[static_cast<int>(mode)]);
      place(Spell(secret, Form::kCount, mode, chance.OneIn(2), chance),
            std::string("mixed forms, ") + kCaseNames[static_cast<int>(mode)]);
    }

    // The whole value: Base64 at any offset of the encoded data, hexadecimal.
    const std::string onlyQuestionMarks(secret.size(), '?');
    std::vector<std::pair<std::string, std::string>> byteForms = {
        {"UTF-8", Utf8(secret)}, {"UTF-16LE", Utf16Bytes(secret, true)}, {"UTF-16BE", Utf16Bytes(secret, false)}};
    if (Latin1Bytes(secret) != onlyQuestionMarks) byteForms.emplace_back("Latin-1", Latin1Bytes(secret));
    if (platform::Utf8ToAnsi(Utf8(secret)) != onlyQuestionMarks)
      byteForms.emplace_back("code page", platform::Utf8ToAnsi(Utf8(secret)));
    const auto randomBytes = [&](std::size_t most) {
      std::string bytes;
      for (std::size_t k = chance.Below(most + 1); k > 0; --k) bytes += static_cast<char>(chance.Below(256));
      return bytes;
    };
    for (const auto& [name, bytes] : byteForms) {
      const std::string data = randomBytes(40) + bytes + randomBytes(40);
      place(Base64(data, kBase64Alphabet, true), "Base64 of " + name);
      place(Base64(data, kBase64Alphabet, false), "Base64 without padding of " + name);
      place(Base64(data, kUrlSafeAlphabet, chance.OneIn(2)), "URL-safe Base64 of " + name);
      std::string inAddress, inJson;
      for (const char c : Base64(data, kBase64Alphabet, true)) {
        const bool upper = chance.OneIn(2);
        inAddress += c == '+'   ? "%" + Hex('+', 2, upper)
                     : c == '/' ? "%" + Hex('/', 2, upper)
                     : c == '=' ? "%" + Hex('=', 2, upper)
                                : std::string(1, c);
        inJson += c == '/' ? "\\/" : std::string(1, c);
      }
      place(inAddress, "percent-encoded Base64 of " + name);
      place(inJson, "Base64 with \\/ of " + name);
      // Wrapped at 64 or 76 columns: long enough data for a few lines.
      const std::string encoded = Base64(randomBytes(120) + bytes + randomBytes(120), kBase64Alphabet, true);
      const std::size_t columns = chance.OneIn(2) ? 64 : 76;
      const std::string lineBreak = chance.OneIn(2) ? "\n" : "\r\n";
      std::string wrapped;
      for (std::size_t at = 0; at < encoded.size(); at += columns)
        wrapped += (at > 0 ? lineBreak : std::string()) + encoded.substr(at, columns);
      place(wrapped, "Base64 wrapped at " + std::to_string(columns) + " of " + name, true);
      place(HexOfBytes(bytes, chance.OneIn(2)), "hexadecimal of " + name);
    }
    std::string units;
    const bool upper = chance.OneIn(2);
    for (const char16_t unit : utf8::ToUtf16(Utf8(secret))) units += Hex(unit, 2, upper);
    place(units, "hexadecimal of UTF-16 units, two digits at least");
  });
}

TEST_F(SecretFormsTest, TextThatHoldsNoSecretPassesUnchanged) {
  ForEachRound([&](Chance& chance, const std::u32string& secret, const std::vector<std::string>& secrets) {
    for (int k = 0; k < 8; ++k) {
      std::string text = RandomText(chance, chance.Between(1, 60));
      // Long runs and long words besides.
      static const std::vector<std::string_view> kRuns = {"\\", "%", "&#", "=", "&", "&amp;", "=\n", "\\u00"};
      for (std::size_t runs = chance.Below(3); runs > 0; --runs)
        for (std::size_t n = chance.Between(10, 2000); n > 0; --n) text += chance.Pick(kRuns);
      if (chance.OneIn(2)) {
        std::string long64;
        for (std::size_t n = chance.Between(64, 4000); n > 0; --n) long64 += kBase64Alphabet[chance.Below(64)];
        text += " " + long64;
      }
      // A short secret turns up by chance in a long random word now and then: such a text
      // holds it.
      if (HoldsAsWritten(text, secrets)) continue;
      const std::string masked = platform::MaskSecrets(text);
      const std::size_t at = masked.find(kSecretMask);
      EXPECT_EQ(at, std::string::npos) << "secret \"" << Utf8(secret) << "\" masked in: ..."
                                       << Shown(masked.substr(at == std::string::npos || at < 80 ? 0 : at - 80, 200))
                                       << "...";
    }
  });
}

}  // namespace
}  // namespace secret_forms_test
