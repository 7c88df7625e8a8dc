/*
 * Formats DateTime values through a letter pattern language and parses date and time texts back,
 * using a FormatSettings for names, separators and nested formats. Formatter decodes the value
 * once, then walks the pattern token by token, expanding the nested formats (c, ddddd, t and so
 * on) from the settings down to a fixed depth. Scanner reads numbers, separators and AM/PM words
 * in the field order implied by the short date format. The Try functions succeed only when the
 * scanner consumes the whole text, and the throwing ones wrap them with ConvertError. The
 * process-wide default lives in a store that keeps every set it ever held.
 */
#include "platform/format_settings.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include <fmt/format.h>

#include "platform/exception.h"

namespace platform {
namespace {

// --- Process-wide settings ------------------------------------------------------------
//
// Callers hold the reference that DefaultFormatSettings returns while they format, so a
// replaced set is kept alive rather than freed under them; the process changes its
// settings a handful of times at most.
struct DefaultStore {
  std::mutex mutex;
  // Only ever grows, so a reference that DefaultFormatSettings handed out stays valid for the rest
  // of the process.
  std::vector<std::unique_ptr<const FormatSettings>> sets;
  // Atomic so that DefaultFormatSettings can read it without taking the mutex; the mutex only
  // orders writers.
  std::atomic<const FormatSettings*> current{nullptr};

  // Starts with the US English set, so current is never null once the store exists.
  DefaultStore() {
    sets.push_back(std::make_unique<const FormatSettings>(UsEnglishFormatSettings()));
    current.store(sets.back().get());
  }
};

// A function-local static is built on first use, with thread-safe initialization, whatever the
// order in which other statics start.
DefaultStore& Store() {
  static DefaultStore store;
  return store;
}

// --- Pattern language -------------------------------------------------------------------

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Case-insensitive (ASCII) test whether text at pos starts with word.
bool StartsWithNoCase(std::string_view text, std::size_t pos, std::string_view word) {
  // Expects pos <= text.size(); an empty word never matches.
  if (word.empty() || text.size() - pos < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (UpperAscii(text[pos + i]) != UpperAscii(word[i])) return false;
  return true;
}

// A nested format (c, ddddd, t, ...) may name another, but no deeper: the settings could
// otherwise refer to themselves without end.
constexpr int kMaxNesting = 2;

class Formatter {
 public:
  Formatter(DateTime value, const FormatSettings& settings) : value_(value), fs_(settings) {
    DecodeDate(value, year_, month_, day_);
    DecodeTime(value, hour_, minute_, second_, ms_);
  }

  std::string Run(std::string_view format) {
    // An empty pattern formats as "c", the short date plus any time.
    Append(format.empty() ? std::string_view("c") : format, 0);
    return std::move(out_);
  }

 private:
  // Zero-pads to at least `digits` without truncating: Number(5, 2) gives "05", and Number(12345,
  // 4) gives "12345".
  void Number(int n, int digits) { out_ += fmt::format("{:0{}d}", n, digits); }

  template <std::size_t N>
  void Name(const std::array<std::string, N>& names, int oneBased) {
    // An index outside 1..N adds nothing rather than reading out of range.
    if (oneBased >= 1 && static_cast<std::size_t>(oneBased) <= N) out_ += names[oneBased - 1];
  }

  void Append(std::string_view f, int level) {
    if (level >= kMaxNesting) return;
    // The last letter token seen, used only to turn an M that follows an H into minutes.
    char lastToken = ' ';
    // Once an hour is found to be 12-hour, later hours at this level stay 12-hour.
    bool use12Hour = false;
    std::size_t i = 0;
    while (i < f.size()) {
      const char starter = f[i++];
      char token = UpperAscii(starter);
      if (IsAsciiLetter(token)) {
        // m after h (letters only count) means minutes, as in "hh:mm".
        if (token == 'M' && lastToken == 'H') token = 'N';
        lastToken = token;
      }
      // Runs count identical characters, so "Mm" is two one-letter tokens.
      auto count = [&] {
        // The starter was already consumed, so the run begins one place back.
        const std::size_t start = i - 1;
        while (i < f.size() && f[i] == starter) ++i;
        return static_cast<int>(i - start);
      };
      switch (token) {
        case 'Y': {
          const int n = count();
          // The double modulo keeps negative years in 0..99: -5 becomes 95, and 2024 becomes 24.
          // Three or more Ys print all four digits.
          if (n <= 2) Number(((year_ % 100) + 100) % 100, 2);
          else Number(year_, 4);
          break;
        }
        case 'M': {
          const int n = count();
          // "m" prints 3 for March and "mm" prints 03; "mmm" and longer runs print names.
          if (n <= 2) Number(month_, n);
          else if (n == 3) Name(fs_.shortMonthNames, month_);
          else Name(fs_.longMonthNames, month_);
          break;
        }
        case 'D': {
          const int n = count();
          if (n <= 2) Number(day_, n);
          else if (n == 3) Name(fs_.shortDayNames, DayOfWeek(value_));
          else if (n == 4) Name(fs_.longDayNames, DayOfWeek(value_));
          else if (n == 5) Append(fs_.shortDateFormat, level + 1);
          else Append(fs_.longDateFormat, level + 1);
          break;
        }
        case 'H': {
          const int n = count();
          // Looks ahead for an AM/PM word, so the hour can be printed before that word is reached.
          if (!use12Hour) use12Hour = AmPmFollows(f, i);
          int h = hour_;
          if (use12Hour) {
            // Midnight reads 12, 13 reads 1, and noon stays 12.
            if (h == 0) h = 12;
            else if (h > 12) h -= 12;
          }
          Number(h, std::min(n, 2));
          break;
        }
        case 'N':
          Number(minute_, std::min(count(), 2));
          break;
        case 'S':
          Number(second_, std::min(count(), 2));
          break;
        case 'Z':
          // With "zzz", 7 ms prints as 007; longer runs still print three digits.
          Number(ms_, std::min(count(), 3));
          break;
        case 'T':
          // One "t" uses the short time format, and two or more use the long one.
          Append(count() == 1 ? fs_.shortTimeFormat : fs_.longTimeFormat, level + 1);
          break;
        case 'C':
          count();
          Append(fs_.shortDateFormat, level + 1);
          // A value whose hour, minute and second are all zero prints the date alone; milliseconds
          // alone do not add the time.
          if (hour_ != 0 || minute_ != 0 || second_ != 0) {
            out_ += ' ';
            Append(fs_.longTimeFormat, level + 1);
          }
          break;
        case 'A':
          // AmPm needs the position of the 'a' itself and returns where scanning resumes.
          i = AmPm(f, i - 1, use12Hour);
          break;
        case '/':
          // A separator of '\0' prints nothing.
          if (fs_.dateSeparator != '\0') out_ += fs_.dateSeparator;
          break;
        case ':':
          if (fs_.timeSeparator != '\0') out_ += fs_.timeSeparator;
          break;
        case '\'':
        case '"': {
          // Quoted text is copied as it stands; an unclosed quote copies the rest of the pattern,
          // and i then moves past the closing quote.
          const std::size_t end = f.find(starter, i);
          const std::size_t stop = end == std::string_view::npos ? f.size() : end;
          out_.append(f.substr(i, stop - i));
          i = stop == f.size() ? stop : stop + 1;
          break;
        }
        default:
          // Any other character, unknown letters included, is copied unchanged.
          out_ += starter;
          break;
      }
    }
  }

  // Whether the next a-word of the pattern after an hour (before any further hour, and
  // outside quotes) is am/pm, a/p or ampm, which make that hour 12-hour.
  static bool AmPmFollows(std::string_view f, std::size_t pos) {
    bool quoted = false;
    for (std::size_t p = pos; p < f.size(); ++p) {
      const char c = f[p];
      // Single and double quotes toggle the same flag.
      if (c == '\'' || c == '"') {
        quoted = !quoted;
      } else if (quoted) {
        continue;
      } else if (c == 'h' || c == 'H') {
        // Another hour comes first, so this hour stays 24-hour.
        return false;
      } else if (c == 'a' || c == 'A') {
        return StartsWithNoCase(f, p, "am/pm") || StartsWithNoCase(f, p, "a/p") ||
               StartsWithNoCase(f, p, "ampm");
      }
    }
    return false;
  }

  // The a-words at pos; returns where the pattern goes on.
  std::size_t AmPm(std::string_view f, std::size_t pos, bool& use12Hour) {
    const bool pm = hour_ >= 12;
    if (StartsWithNoCase(f, pos, "am/pm")) {
      // The pattern's own letters, so "am/pm" gives "pm" and "AM/PM" gives "PM".
      out_.append(f.substr(pm ? pos + 3 : pos, 2));
      use12Hour = true;
      return pos + 5;
    }
    if (StartsWithNoCase(f, pos, "a/p")) {
      // pos + 2 is the 'p'.
      out_ += f[pm ? pos + 2 : pos];
      use12Hour = true;
      return pos + 3;
    }
    if (StartsWithNoCase(f, pos, "ampm")) {
      out_ += pm ? fs_.timePMString : fs_.timeAMString;
      use12Hour = true;
      return pos + 4;
    }
    // Checked before "aaa", which is its prefix.
    if (StartsWithNoCase(f, pos, "aaaa")) {
      Name(fs_.longDayNames, DayOfWeek(value_));
      return pos + 4;
    }
    if (StartsWithNoCase(f, pos, "aaa")) {
      Name(fs_.shortDayNames, DayOfWeek(value_));
      return pos + 3;
    }
    // A lone 'a' that starts none of the words is copied as a literal.
    out_ += f[pos];
    return pos + 1;
  }

  DateTime value_;
  const FormatSettings& fs_;
  int year_ = 0, month_ = 0, day_ = 0;
  int hour_ = 0, minute_ = 0, second_ = 0, ms_ = 0;
  std::string out_;
};

// --- Parsing ----------------------------------------------------------------------------

enum class DateOrder { MDY, DMY, YMD };

// The order follows the first of the letters d, m and y (or e) in the short date format.
DateOrder OrderOf(std::string_view format) {
  for (const char c : format) {
    switch (UpperAscii(c)) {
      case 'E':
      case 'Y':
        return DateOrder::YMD;
      case 'M':
        return DateOrder::MDY;
      case 'D':
        return DateOrder::DMY;
      default:
        break;
    }
  }
  // A format with none of these letters is read month first.
  return DateOrder::MDY;
}

class Scanner {
 public:
  Scanner(std::string_view text, const FormatSettings& settings) : s_(text), fs_(settings) {}

  bool AtEnd() const { return pos_ >= s_.size(); }

  // Only spaces are skipped, not tabs.
  void Blanks() {
    while (pos_ < s_.size() && s_[pos_] == ' ') ++pos_;
  }

  bool Char(char c) {
    Blanks();
    if (pos_ < s_.size() && s_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  // Up to four significant digits (more digits are left for the caller to trip over).
  bool Number(int& value, int& length) {
    Blanks();
    std::size_t p = pos_;
    int n = 0;
    // The n < 1000 test counts value, not digits: "12345" reads 1234 and leaves the 5, and "0005"
    // reads 5 with length 4.
    while (p < s_.size() && s_[p] >= '0' && s_[p] <= '9' && n < 1000) {
      n = n * 10 + (s_[p] - '0');
      ++p;
    }
    if (p == pos_) return false;
    length = static_cast<int>(p - pos_);
    value = n;
    pos_ = p;
    return true;
  }

  bool Word(std::string_view word) {
    Blanks();
    if (!StartsWithNoCase(s_, pos_, word)) return false;
    pos_ += word.size();
    return true;
  }

  bool Date(DateTime& result) {
    const DateOrder order = OrderOf(fs_.shortDateFormat);
    int n1 = 0, n2 = 0, n3 = 0, l1 = 0, l2 = 0, l3 = 0;
    // At least two numbers with a separator between them are required.
    if (!(Number(n1, l1) && Char(fs_.dateSeparator) && Number(n2, l2))) return false;
    int year = 0, month = 0, day = 0;
    if (Char(fs_.dateSeparator)) {
      if (!Number(n3, l3)) return false;
      int yearLength = l3;
      switch (order) {
        case DateOrder::MDY:
          year = n3, month = n1, day = n2;
          break;
        case DateOrder::DMY:
          year = n3, month = n2, day = n1;
          break;
        case DateOrder::YMD:
          year = n1, month = n2, day = n3, yearLength = l1;
          break;
      }
      // Only one- or two-digit years are windowed: "1/2/24" is, "1/2/0024" stays year 24.
      if (yearLength <= 2) year = WindowYear(year);
    } else {
      // A date of two numbers takes the current year; DMY puts the day first, and both MDY and YMD
      // put the month first.
      year = CurrentYear();
      if (order == DateOrder::DMY) day = n1, month = n2;
      else month = n1, day = n2;
    }
    Char(fs_.dateSeparator);  // a trailing separator is allowed
    Blanks();
    return TryEncodeDate(year, month, day, result);
  }

  bool Time(DateTime& result) {
    // The AM/PM word may come before the time or, checked after the numbers, after it.
    int baseHour = AmPmWord();
    if (baseHour >= 0) Blanks();
    int hour = 0, minute = 0, second = 0, ms = 0, length = 0;
    if (!Number(hour, length)) return false;
    if (Char(fs_.timeSeparator)) {
      if (!Number(minute, length)) return false;
      if (Char(fs_.timeSeparator)) {
        if (!Number(second, length)) return false;
        // A fraction is read only after seconds.
        if (Char(fs_.decimalSeparator) && !Fraction(ms)) return false;
      }
    }
    if (baseHour < 0) baseHour = AmPmWord();
    if (baseHour >= 0) {
      // With an AM/PM word the hour must be 1..12: 12 AM gives 0, 12 PM gives 12, and 3 PM gives
      // 15.
      if (hour == 0 || hour > 12) return false;
      if (hour == 12) hour = 0;
      hour += baseHour;
    }
    Blanks();
    return TryEncodeTime(hour, minute, second, ms, result);
  }

 private:
  // 0 after an AM word, 12 after a PM word, -1 when neither follows.
  int AmPmWord() {
    // The settings' words are tried first and the literal AM/PM second, both without regard to
    // case.
    if (Word(fs_.timeAMString) || Word("AM")) return 0;
    if (Word(fs_.timePMString) || Word("PM")) return 12;
    return -1;
  }

  // Digits after the decimal separator are a fraction of a second: ".5" is 500 ms.
  bool Fraction(int& ms) {
    Blanks();
    std::size_t p = pos_;
    while (p < s_.size() && s_[p] >= '0' && s_[p] <= '9') ++p;
    const std::size_t digits = p - pos_;
    // One to three digits: ".5" is 500 ms, ".05" is 50 ms, and ".1234" fails.
    if (digits == 0 || digits > 3) return false;
    ms = 0;
    for (std::size_t k = 0; k < 3; ++k) ms = ms * 10 + (k < digits ? s_[pos_ + k] - '0' : 0);
    pos_ = p;
    return true;
  }

  // A year of one or two digits falls in the window of years around the current one.
  int WindowYear(int year) const {
    const int window = fs_.twoDigitYearCenturyWindow;
    // With a window of 50 in 2024 the base is 1974: 24 becomes 1924, which is below the base, so
    // 2024; 80 becomes 1980. A window of 0 keeps the current century, so 99 becomes 2099.
    const int base = CurrentYear() - window;
    year += base / 100 * 100;
    if (window > 0 && year < base) year += 100;
    return year;
  }

  std::string_view s_;
  const FormatSettings& fs_;
  std::size_t pos_ = 0;
};

}  // namespace

// Only the name tables are set; every other field keeps the default that FormatSettings gives it.
FormatSettings UsEnglishFormatSettings() {
  FormatSettings fs;
  fs.shortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  fs.longMonthNames = {"January", "February", "March",     "April",   "May",      "June",
                       "July",    "August",   "September", "October", "November", "December"};
  fs.shortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  fs.longDayNames = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  return fs;
}

// A plain atomic load; the set it points at is never freed.
const FormatSettings& DefaultFormatSettings() { return *Store().current.load(); }

void SetDefaultFormatSettings(const FormatSettings& settings) {
  DefaultStore& store = Store();
  std::lock_guard<std::mutex> lock(store.mutex);
  // The copy is fully built before current is switched to it, so a reader sees either the old set
  // or the new one.
  store.sets.push_back(std::make_unique<const FormatSettings>(settings));
  store.current.store(store.sets.back().get());
}

std::string FormatDateTime(std::string_view format, DateTime value,
                           const FormatSettings& settings) {
  return Formatter(value, settings).Run(format);
}

bool TryStrToDate(std::string_view text, DateTime& value, const FormatSettings& settings) {
  Scanner scan(text, settings);
  DateTime date = 0;
  // Trailing text that the date does not use makes the parse fail.
  if (!scan.Date(date) || !scan.AtEnd()) return false;
  value = date;
  return true;
}

bool TryStrToTime(std::string_view text, DateTime& value, const FormatSettings& settings) {
  Scanner scan(text, settings);
  DateTime time = 0;
  if (!scan.Time(time) || !scan.AtEnd()) return false;
  value = time;
  return true;
}

bool TryStrToDateTime(std::string_view text, DateTime& value, const FormatSettings& settings) {
  Scanner scan(text, settings);
  DateTime date = 0;
  DateTime time = 0;
  // A date, optionally followed by a time, as in "1/2/2024 14:30".
  if (scan.Date(date) && (scan.AtEnd() || (scan.Time(time) && scan.AtEnd()))) {
    value = ComposeDateTime(date, time);
    return true;
  }
  // A fresh scanner retries the whole text as a time alone, such as "14:30", since the failed
  // attempt has already moved the first one on.
  return TryStrToTime(text, value, settings);
}

DateTime StrToDate(std::string_view text, const FormatSettings& settings) {
  DateTime value = 0;
  if (!TryStrToDate(text, value, settings))
    throw ConvertError(fmt::format("'{}' is not a valid date", text));
  return value;
}

DateTime StrToTime(std::string_view text, const FormatSettings& settings) {
  DateTime value = 0;
  if (!TryStrToTime(text, value, settings))
    throw ConvertError(fmt::format("'{}' is not a valid time", text));
  return value;
}

DateTime StrToDateTime(std::string_view text, const FormatSettings& settings) {
  DateTime value = 0;
  if (!TryStrToDateTime(text, value, settings))
    throw ConvertError(fmt::format("'{}' is not a valid date and time", text));
  return value;
}

std::string DateToStr(DateTime value, const FormatSettings& settings) {
  // "ddddd" expands to the short date format, "tt" below to the long time format, and "c" to both.
  return FormatDateTime("ddddd", value, settings);
}

std::string TimeToStr(DateTime value, const FormatSettings& settings) {
  return FormatDateTime("tt", value, settings);
}

std::string DateTimeToStr(DateTime value, const FormatSettings& settings) {
  return FormatDateTime("c", value, settings);
}

}  // namespace platform
