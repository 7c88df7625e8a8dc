// String lists that scripts keep across statements (named by aliases), lists of such lists,
// and value lookup in comma lists.
//
// The list routines are registered without a fixed count and check it through
// DoRoutineValidate; a set that no engine adopted accepts any count, so a missing argument
// reads as empty text.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "engine/system_routines.h"
#include "foundation/str_utils.h"
#include "platform/convert.h"
#include "platform/exception.h"
#include "platform/text_trim.h"
#include "platform/utf8.h"

namespace zuv {

namespace {

// Returns p[i], or a reference to one static empty string when p is shorter. This lets a routine
// read past the supplied arguments without indexing out of range.
const std::string& Arg(const TStringList& p, std::size_t i) {
  static const std::string empty;
  return i < p.size() ? p[i] : empty;
}

// The array-list routines pass -1 when a row item names no managed list.
[[noreturn]] void ThrowListIndex(std::int64_t index) {
  throw EListError(fmt::format("List index out of bounds ({})", index));
}

// An index inside 0..count-1 (0..count when inserting), else the list-index error.
std::size_t CheckedIndex(std::int32_t index, std::size_t count, bool inserting = false) {
  // The limit is widened to 64 bits so that count + 1 cannot overflow. For count 3, reading
  // accepts 0..2 and inserting accepts 0..3, while reading index 3 throws "List index out of
  // bounds (3)".
  const std::int64_t limit = static_cast<std::int64_t>(count) + (inserting ? 1 : 0);
  if (index < 0 || index >= limit) ThrowListIndex(index);
  return static_cast<std::size_t>(index);
}

// First item equal to value without regard to ASCII case, or -1.
int IndexOfText(const TStringList& list, std::string_view value) {
  // The scan is linear and stops at the first match, so with duplicates the lowest index wins.
  // Only ASCII letters fold, so "abc" matches "ABC".
  for (std::size_t i = 0; i < list.size(); ++i)
    if (platform::utf8::SameTextAscii(list[i], value)) return static_cast<int>(i);
  return -1;
}

// Keeps the list a routine works on in fList while it runs.
class CurrentList {
 public:
  // Points the referenced field at list for the guard's lifetime, including when an exception
  // leaves the routine. The destructor writes nullptr rather than any earlier value, so a field is
  // null after any guard ends.
  CurrentList(TStringList*& field, TStringList& list) : field_(field) { field_ = &list; }
  ~CurrentList() { field_ = nullptr; }
  // Copying is deleted so that only one object resets the field.
  CurrentList(const CurrentList&) = delete;
  CurrentList& operator=(const CurrentList&) = delete;

 private:
  // This is a reference to the member itself, not a copy of its value, so the destructor clears
  // the caller's field.
  TStringList*& field_;
};

// A number as a currency value: four decimal places.
std::int64_t ToCurrency(std::string_view text) {
  // The value is scaled to four decimal places and rounded to the nearest unit. "12.34567" gives
  // 123456.7, which rounds to 123457.
  const double scaled = platform::StrToFloat(text) * 10000.0;
  // The negated test also rejects NaN and infinity. The bound keeps llround inside the int64
  // range.
  if (!(std::fabs(scaled) < 9.2e18))
    throw platform::ConvertError(fmt::format("'{}' is not a valid floating point value", text));
  return std::llround(scaled);
}

// Trimming lets " a , b " compare as "a" and "b".
std::vector<std::string> SplitCommaList(std::string_view text) {
  std::vector<std::string> items;
  SplitText(text, ",", items);
  for (std::string& item : items) item = platform::Trim(item);
  return items;
}

}  // namespace

// --- The registry of lists

std::string TzuvIISystem_cpII::AddManagedList(std::unique_ptr<TStringList> list) {
  // Aliases are the decimal values of a counter that is incremented before use, so the first alias
  // is "1". This file only ever increases the counter.
  ++FLastManagedObjectsKey;
  std::string alias = std::to_string(FLastManagedObjectsKey);
  // The pair owns the list through the unique_ptr, so erasing the entry destroys the list.
  FObjects.emplace_back(alias, std::move(list));
  return alias;
}

// Returns a position in FObjects or -1. Positions shift whenever an entry is erased, so callers
// look them up again after any erase.
int TzuvIISystem_cpII::ManagedListIndex(const std::string& alias) const {
  for (std::size_t i = 0; i < FObjects.size(); ++i)
    if (platform::utf8::SameTextAscii(FObjects[i].first, alias)) return static_cast<int>(i);
  return -1;
}

// Throws for an unknown alias. The returned list stays where it is while other entries are erased,
// because FObjects holds pointers to the lists.
TStringList& TzuvIISystem_cpII::GetManagedList(const std::string& alias) {
  const int index = ManagedListIndex(alias);
  if (index < 0) throw platform::Exception(fmt::format("Unrecognized List instance with alias {}", alias));
  return *FObjects[static_cast<std::size_t>(index)].second;
}

// Returns false only when item is not an alias. It returns true both after freeing the named list
// and when that list is owner itself.
bool TzuvIISystem_cpII::ReleaseRowList(const std::string& item, const TStringList& owner) {
  const int index = ManagedListIndex(item);
  if (index < 0) return false;
  // An array list that names itself among its rows is not freed through its own items.
  if (FObjects[static_cast<std::size_t>(index)].second.get() == &owner) return true;
  FObjects.erase(FObjects.begin() + index);
  return true;
}

// --- Plain lists

std::string TzuvIISystem_cpII::list_Create(const std::string& n, const TStringList& p) {
  if (!DoRoutineValidate(n, 0, p)) return {};
  auto list = std::make_unique<TStringList>();
  // The guard points at the list object itself. Moving the unique_ptr into FObjects does not move
  // that object, so fList stays valid until the guard clears it on return.
  CurrentList current(fList, *list);
  return AddManagedList(std::move(list));
}

std::string TzuvIISystem_cpII::list_Release(const std::string& n, const TStringList& p) {
  if (!DoRoutineValidate(n, 1, p)) return {};
  // Called for its exception on an unknown alias, so the erase below never receives -1.
  GetManagedList(Arg(p, 0));
  FObjects.erase(FObjects.begin() + ManagedListIndex(Arg(p, 0)));
  return {};
}

std::string TzuvIISystem_cpII::list_Count(const std::string& n, const TStringList& p) {
  if (!DoRoutineValidate(n, 1, p)) return {};
  return std::to_string(GetManagedList(Arg(p, 0)).size());
}

std::string TzuvIISystem_cpII::list_GetByIndex(const std::string& n, const TStringList& p) {
  if (!DoRoutineValidate(n, 2, p)) return {};
  const TStringList& list = GetManagedList(Arg(p, 0));
  // CheckedIndex throws the list-index error for any index outside 0..size-1.
  return list[CheckedIndex(platform::StrToInt(Arg(p, 1)), list.size())];
}

std::string TzuvIISystem_cpII::list_SetByIndex(const std::string& n, const TStringList& p) {
  if (!DoRoutineValidate(n, 3, p)) return {};
  TStringList& list = GetManagedList(Arg(p, 0));
  list[CheckedIndex(platform::StrToInt(Arg(p, 1)), list.size())] = Arg(p, 2);
  return {};
}

std::string TzuvIISystem_cpII::list_Add(const std::string& n, const TStringList& p) {
  if (!DoRoutineValidate(n, 2, p)) return {};
  TStringList& list = GetManagedList(Arg(p, 0));
  list.push_back(Arg(p, 1));
  // Returns the new item's index, for example "0" after adding to an empty list.
  return std::to_string(list.size() - 1);
}

std::string TzuvIISystem_cpII::list_Delete(const std::string& n, const TStringList& p) {
  if (!DoRoutineValidate(n, 2, p)) return {};
  TStringList& list = GetManagedList(Arg(p, 0));
  CurrentList current(fList, list);
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(CheckedIndex(platform::StrToInt(Arg(p, 1)), list.size())));
  return {};
}

std::string TzuvIISystem_cpII::list_Remove(const std::string& n, const TStringList& p) {
  if (!DoRoutineValidate(n, 2, p)) return {};
  TStringList& list = GetManagedList(Arg(p, 0));
  CurrentList current(fList, list);
  const int index = IndexOfText(list, Arg(p, 1));
  // Only the first case-insensitive match is removed. An absent value is not an error.
  if (index >= 0) list.erase(list.begin() + index);
  return {};
}

std::string TzuvIISystem_cpII::list_IndexOf(const std::string& n, const TStringList& p) {
  if (!DoRoutineValidate(n, 2, p)) return {};
  TStringList& list = GetManagedList(Arg(p, 0));
  CurrentList current(fList, list);
  return std::to_string(IndexOfText(list, Arg(p, 1)));
}

std::string TzuvIISystem_cpII::list_Insert(const std::string& n, const TStringList& p) {
  if (!DoRoutineValidate(n, 3, p)) return {};
  TStringList& list = GetManagedList(Arg(p, 0));
  CurrentList current(fList, list);
  // Inserting at index size appends the item.
  const std::size_t at = CheckedIndex(platform::StrToInt(Arg(p, 1)), list.size(), true);
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), Arg(p, 2));
  return {};
}

std::string TzuvIISystem_cpII::list_Clear(const std::string& n, const TStringList& p) {
  if (!DoRoutineValidate(n, 1, p)) return {};
  TStringList& list = GetManagedList(Arg(p, 0));
  CurrentList current(fList, list);
  list.clear();
  return {};
}

std::string TzuvIISystem_cpII::list_Pack(const std::string& n, const TStringList& p) {
  if (!DoRoutineValidate(n, 1, p)) return {};
  TStringList& list = GetManagedList(Arg(p, 0));
  CurrentList current(fList, list);
  // Only items that are empty or exactly "0" go; "00" and " 0" stay. ["a", "", "0", "00"] becomes
  // ["a", "00"].
  std::erase_if(list, [](const std::string& item) { return item.empty() || item == "0"; });
  return {};
}

std::string TzuvIISystem_cpII::list_DelimitedText(const std::string& n, const TStringList& p) {
  // The arguments are the alias, then the delimiter, then the text to split into the list.
  if (!DoRoutineValidate(n, 3, p)) return {};
  TStringList& list = GetManagedList(Arg(p, 0));
  CurrentList current(fList, list);
  // Case-sensitive; an empty delimiter is never found, so the whole text is one item.
  SplitText(Arg(p, 2), Arg(p, 1), list);
  return {};
}

std::string TzuvIISystem_cpII::ValidObjAlias(const std::string&, const TStringList& p) {
  // Only checks that the text is a positive integer, not that a list with that alias exists.
  return BoolToNumStr(IsPositiveInteger(p[0]));
}

// --- Array lists

std::string TzuvIISystem_cpII::array_list_Create(const std::string& n, const TStringList& p) {
  // The items of an array list are aliases of other managed lists, one per row, which GetByIndex
  // resolves.
  if (!DoRoutineValidate(n, 0, p)) return {};
  return AddManagedList(std::make_unique<TStringList>());
}

std::string TzuvIISystem_cpII::array_list_Release(const std::string& n, const TStringList& p) {
  if (!DoRoutineValidate(n, 1, p)) return {};
  TStringList& rows = GetManagedList(Arg(p, 0));
  // The rows reference stays valid while other entries are erased, because only the unique_ptrs
  // move inside FObjects. If an item is not an alias, the loop throws, rows freed before that item
  // stay freed, and the array remains registered.
  for (const std::string& item : rows)
    if (!ReleaseRowList(item, rows)) ThrowListIndex(-1);
  // The index is looked up again after the loop, because the erasures above may have shifted the
  // array's position.
  FObjects.erase(FObjects.begin() + ManagedListIndex(Arg(p, 0)));
  return {};
}

std::string TzuvIISystem_cpII::array_list_Count(const std::string& n, const TStringList& p) {
  if (!DoRoutineValidate(n, 1, p)) return {};
  return std::to_string(GetManagedList(Arg(p, 0)).size());
}

std::string TzuvIISystem_cpII::array_list_GetByIndex(const std::string& n, const TStringList& p) {
  if (!DoRoutineValidate(n, 3, p)) return {};
  const TStringList& rows = GetManagedList(Arg(p, 0));
  const std::int32_t row = platform::StrToInt(Arg(p, 1));
  const std::int32_t column = platform::StrToInt(Arg(p, 2));
  // Negative coordinates give empty text, while positive coordinates that are out of range throw
  // the list-index error.
  if (row < 0 || column < 0) return {};
  const int at = ManagedListIndex(rows[CheckedIndex(row, rows.size())]);
  // A row item that names no managed list gives empty text.
  if (at < 0) return {};
  const TStringList& cells = *FObjects[static_cast<std::size_t>(at)].second;
  return cells[CheckedIndex(column, cells.size())];
}

std::string TzuvIISystem_cpII::array_list_Add(const std::string& n, const TStringList& p) {
  if (!DoRoutineValidate(n, 2, p)) return {};
  TStringList& rows = GetManagedList(Arg(p, 0));
  // The item is not checked to be an alias. A row that is not one reads as empty text in
  // GetByIndex, and it makes Release and Clear throw.
  rows.push_back(Arg(p, 1));
  return std::to_string(rows.size() - 1);
}

std::string TzuvIISystem_cpII::array_list_Delete(const std::string& n, const TStringList& p) {
  if (!DoRoutineValidate(n, 2, p)) return {};
  TStringList& rows = GetManagedList(Arg(p, 0));
  const std::size_t at = CheckedIndex(platform::StrToInt(Arg(p, 1)), rows.size());
  // The item is copied before the erase, which would invalidate a reference to it. The release
  // result is ignored, so a non-alias item is simply dropped.
  const std::string item = rows[at];
  rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(at));
  ReleaseRowList(item, rows);
  return {};
}

std::string TzuvIISystem_cpII::array_list_Remove(const std::string& n, const TStringList& p) {
  if (!DoRoutineValidate(n, 2, p)) return {};
  TStringList& rows = GetManagedList(Arg(p, 0));
  const int at = IndexOfText(rows, Arg(p, 1));
  if (at >= 0) rows.erase(rows.begin() + at);
  // The list named by the argument is released whether or not it was found among the rows.
  ReleaseRowList(Arg(p, 1), rows);
  return {};
}

std::string TzuvIISystem_cpII::array_list_IndexOf(const std::string& n, const TStringList& p) {
  if (!DoRoutineValidate(n, 2, p)) return {};
  return std::to_string(IndexOfText(GetManagedList(Arg(p, 0)), Arg(p, 1)));
}

std::string TzuvIISystem_cpII::array_list_Insert(const std::string& n, const TStringList& p) {
  if (!DoRoutineValidate(n, 3, p)) return {};
  TStringList& rows = GetManagedList(Arg(p, 0));
  const std::size_t at = CheckedIndex(platform::StrToInt(Arg(p, 1)), rows.size(), true);
  rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(at), Arg(p, 2));
  return {};
}

std::string TzuvIISystem_cpII::array_list_Clear(const std::string& n, const TStringList& p) {
  if (!DoRoutineValidate(n, 1, p)) return {};
  TStringList& rows = GetManagedList(Arg(p, 0));
  // Each row's list is freed as in Release, but the array itself stays registered, now empty.
  for (const std::string& item : rows)
    if (!ReleaseRowList(item, rows)) ThrowListIndex(-1);
  rows.clear();
  return {};
}

// --- Value lookup in comma lists

std::string TzuvIISystem_cpII::IndexOfValue(const std::string&, const TStringList& p) {
  // The arguments are the value, the comma list and the mode. An exact match ignoring ASCII case
  // returns its index before any mode applies.
  const std::string value = platform::Trim(p[0]);
  const std::string mode = platform::Trim(p[2]);
  const std::vector<std::string> items =
      SplitCommaList(platform::utf8::AsciiUpperCase(platform::TrimView(p[1])));
  const std::string upperValue = platform::utf8::AsciiUpperCase(value);
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i] == upperValue) return std::to_string(i);

  // Numeric when every item parses as a 64-bit integer. Both sides are then compared as
  // four-decimal currency, so the value may carry decimals.
  const bool numeric = std::all_of(items.begin(), items.end(), [](const std::string& item) {
    std::int64_t number = 0;
    return platform::TryStrToInt64(item, number);
  });
  const bool lower = platform::utf8::SameTextAscii(mode, "MatchLower");
  const bool higher = platform::utf8::SameTextAscii(mode, "MatchHigher");
  if (lower || higher) {
    // <0, 0 or >0 for item against value.
    std::function<int(const std::string&)> compare;
    if (numeric) {
      // An empty or non-numeric value compares as 0.
      const std::int64_t target = value.empty() || !IsNumberText(value) ? 0 : ToCurrency(value);
      compare = [target](const std::string& item) {
        const std::int64_t number = ToCurrency(item);
        return number < target ? -1 : (number > target ? 1 : 0);
      };
    } else {
      compare = [&value](const std::string& item) {
        return platform::utf8::CompareTextAscii(item, value);
      };
    }
    int result = -1;
    // MatchLower keeps the last index whose item is below the value, else 0. For items "10,20,30"
    // and value "25", the result is 1.
    if (lower) {
      for (std::size_t i = 0; i < items.size(); ++i)
        if (compare(items[i]) < 0) result = static_cast<int>(i);
      if (result < 0) result = 0;
    } else {
      // The scan runs backwards, so MatchHigher ends on the lowest index whose item is above the
      // value, else the last index. For items "10,20,30" and value "25", the result is 2.
      for (std::size_t i = items.size(); i-- > 0;)
        if (compare(items[i]) > 0) result = static_cast<int>(i);
      if (result < 0) result = static_cast<int>(items.size()) - 1;
    }
    return std::to_string(result);
  }
  // The search is case-sensitive. Characters from position 9 of the mode are returned unchecked,
  // so "DefIndex=3" gives "3".
  if (mode.find("DefIndex=") != std::string::npos) return platform::utf8::SubstrChars(mode, 9);
  return "-1";
}

std::string TzuvIISystem_cpII::ValueByIndex(const std::string&, const TStringList& p) {
  // Items keep their case here. An index that is not a number, is negative or is past the end
  // gives empty text.
  const std::vector<std::string> items = SplitCommaList(platform::TrimView(p[1]));
  std::int32_t index = -1;
  if (!platform::TryStrToInt(platform::TrimView(p[0]), index)) index = -1;
  if (index < 0 || static_cast<std::size_t>(index) >= items.size()) return {};
  return items[static_cast<std::size_t>(index)];
}

}  // namespace zuv
