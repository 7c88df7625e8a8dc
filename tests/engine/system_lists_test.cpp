// The system set's managed string lists, array lists and comma-list lookup, run through an
// engine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/parser.h"
#include "engine/system_routines.h"
#include "platform/exception.h"
#include "support/engine_fixture.h"

namespace zuv {
namespace {

// Both helpers work only through the fixture's Call with routine names and argument texts, so
// every list step runs as the engine would run it for a script.
class SystemListsTest : public EngineFixture {
 protected:
  // The items of a plain list, joined by "|".
  std::string Items(const std::string& alias) {
    std::string out;
    // The count is read once and each index is then fetched, so the join alone cannot tell an
    // empty list from one holding a single empty item; tests that care also check list_Count.
    const int count = std::stoi(Call("list_Count", {alias}));
    // The separator goes before every item but the first, so the items a, empty and b join to
    // "a||b".
    for (int i = 0; i < count; ++i) out += (i ? "|" : "") + Call("list_GetByIndex", {alias, std::to_string(i)});
    return out;
  }
  // Creates a list and adds the items in order, dropping the indexes list_Add returns; the alias
  // text is returned for later calls.
  std::string NewList(std::initializer_list<std::string> items) {
    const std::string alias = Call("list_Create", {});
    for (const std::string& item : items) Call("list_Add", {alias, item});
    return alias;
  }
};

// Alias numbers start at 1 and rise by one with each create; releasing "1" does not free that
// number, and plain and array lists draw from one counter, so the array gets "3" and the next list
// gets "4".
TEST_F(SystemListsTest, AliasesCountUpAndAreNeverReused) {
  EXPECT_EQ(Resolve("[list_Create()]"), "1");
  EXPECT_EQ(Resolve("[list_Create()]"), "2");
  EXPECT_EQ(Resolve("[list_Release(\"1\")]"), "");
  EXPECT_EQ(Resolve("[array_list_Create()]"), "3");  // one counter for both kinds
  EXPECT_EQ(Resolve("[list_Create()]"), "4");
  // A released alias, a number never handed out and a non-numeric text all fail with the same
  // message, naming the alias as it was given.
  EXPECT_EQ(CallError("list_Count", {"1"}), "Unrecognized List instance with alias 1");
  EXPECT_EQ(CallError("list_Count", {"99"}), "Unrecognized List instance with alias 99");
  EXPECT_EQ(CallError("list_Add", {"x", "v"}), "Unrecognized List instance with alias x");
  // An unknown array list alias is reported with the same List wording.
  EXPECT_EQ(CallError("array_list_Release", {"99"}), "Unrecognized List instance with alias 99");
}

// list_Add returns the new item's index, list_IndexOf ignores case, and list_IndexOf gives -1 when
// nothing matches.
TEST_F(SystemListsTest, PlainListRoutines) {
  const std::string a = Call("list_Create", {});
  EXPECT_EQ(Call("list_Add", {a, "abc"}), "0");
  EXPECT_EQ(Call("list_Add", {a, "def"}), "1");
  EXPECT_EQ(Call("list_Add", {a, "abc"}), "2");  // duplicates allowed
  EXPECT_EQ(Call("list_Count", {a}), "3");
  EXPECT_EQ(Call("list_IndexOf", {a, "ABC"}), "0");
  EXPECT_EQ(Call("list_IndexOf", {a, "none"}), "-1");
  EXPECT_EQ(Call("list_SetByIndex", {a, "1", "x"}), "");
  // Trace: after SetByIndex the list is abc, x, abc; inserting at 0 makes four items, so index 4
  // equals the count and appends "last".
  EXPECT_EQ(Call("list_Insert", {a, "0", "first"}), "");
  EXPECT_EQ(Call("list_Insert", {a, "4", "last"}), "");  // the count appends
  EXPECT_EQ(Items(a), "first|abc|x|abc|last");
  // "ABC" removes only the abc at index 1 and the later abc stays; a value that is not there is no
  // error.
  EXPECT_EQ(Call("list_Remove", {a, "ABC"}), "");  // the first match only
  EXPECT_EQ(Call("list_Remove", {a, "missing"}), "");
  EXPECT_EQ(Items(a), "first|x|abc|last");
  EXPECT_EQ(Call("list_Delete", {a, "0"}), "");
  EXPECT_EQ(Items(a), "x|abc|last");
  EXPECT_EQ(Call("list_Clear", {a}), "");
  EXPECT_EQ(Call("list_Count", {a}), "0");
}

// Each bad call must fail with its exact message and leave both items untouched; index 2 is valid
// for list_Insert, where it appends, but not for set or delete, so 3 is the first bad insert
// index.
TEST_F(SystemListsTest, IndexErrorsAndBadNumbersFailWithoutChanges) {
  const std::string a = NewList({"a", "b"});
  const std::string outOfBounds[][3] = {
      {"list_GetByIndex", "9", "List index out of bounds (9)"},
      {"list_GetByIndex", "-1", "List index out of bounds (-1)"},
      {"list_SetByIndex", "2", "List index out of bounds (2)"},
      {"list_Delete", "2", "List index out of bounds (2)"},
      {"list_Insert", "3", "List index out of bounds (3)"},
      {"list_GetByIndex", "x", "'x' is not a valid integer value"},
      {"list_Delete", "", "'' is not a valid integer value"},
  };
  for (const auto& c : outOfBounds) {
    std::vector<std::string> args = {a, c[1]};
    // These two take a value as their third argument; without it the engine's count check would
    // fail first and the index message would never be reached.
    if (c[0] == "list_SetByIndex" || c[0] == "list_Insert") args.push_back("v");
    EXPECT_EQ(CallError(c[0], args), c[2]) << c[0] << " " << c[1];
  }
  EXPECT_EQ(Items(a), "a|b");
}

// Pack drops items whose text is empty or exactly "0"; "00" stays, so the test is on the text and
// not on its number.
TEST_F(SystemListsTest, PackAndDelimitedText) {
  const std::string a = NewList({"0", "a", "", "00", "0"});
  EXPECT_EQ(Call("list_Pack", {a}), "");
  EXPECT_EQ(Items(a), "a|00");

  const std::string b = NewList({"kept"});
  // DelimitedText appends the pieces after the existing items and splits on the whole delimiter
  // text; a trailing delimiter yields a trailing empty item, seen as the last "|".
  EXPECT_EQ(Call("list_DelimitedText", {b, "<>", "x<>y<>"}), "");
  EXPECT_EQ(Items(b), "kept|x|y|");
  const std::string c = Call("list_Create", {});
  Call("list_DelimitedText", {c, ";", "a;;b"});
  // Two delimiters in a row give an empty middle item; the count of 3 proves it, because Items
  // cannot show an empty item on its own.
  EXPECT_EQ(Call("list_Count", {c}), "3");
  EXPECT_EQ(Items(c), "a||b");
  const std::string d = Call("list_Create", {});
  Call("list_DelimitedText", {d, "", "a;b"});  // an empty delimiter: one item
  Call("list_DelimitedText", {d, "X", "axb"});  // case-sensitive
  // Both calls append to the same list, giving two items.
  EXPECT_EQ(Items(d), "a;b|axb");
}

// ValidObjAlias checks only that the text is a positive integer: "3" and "999" pass though no list
// was created here, while 0, negatives, non-numbers and empty text give "0".
TEST_F(SystemListsTest, ValidObjAliasLooksOnlyAtTheText) {
  const char* cases[][2] = {{"3", "1"}, {"999", "1"}, {"0", "0"}, {"-2", "0"}, {"x", "0"}, {"", "0"}};
  for (const auto& c : cases) EXPECT_EQ(Call("ValidObjAlias", {c[0]}), c[1]) << c[0];
}

// Through the engine each routine's argument count is checked; the message gives the routine name
// and the found and expected counts, then each given argument on its own CR LF-ended line.
TEST_F(SystemListsTest, ListCountsAreCheckedThroughTheEngine) {
  EXPECT_EQ(CallError("list_Add", {"1"}), "list_Add: 1 items found but 2 expected.\r\n1\r\n");
  EXPECT_EQ(CallError("list_Create", {"x"}), "list_Create: 1 items found but 0 expected.\r\nx\r\n");
  EXPECT_EQ(CallError("array_list_GetByIndex", {"1", "0"}),
            "array_list_GetByIndex: 2 items found but 3 expected.\r\n1\r\n0\r\n");
  EXPECT_EQ(CallError("ValueByIndex", {"1"}), "ValueByIndex: 1 items found but 2 expected.\r\n1\r\n");
}

// A routine set built straight on a parser, with no engine, runs routines through ExecuteRoutine
// with no count check.
TEST(SystemListsWithoutEngine, ASetNoEngineAdoptedAcceptsAnyCount) {
  testsupport::TempDir dir;
  // TMPDIR points at the fresh folder for as long as dir and tmp are alive.
  testsupport::ScopedEnv tmp("TMPDIR", dir.Path().c_str());
  TParserObj parser;
  TzuvIISystem_cpII set(&parser);
  auto call = [&](const std::string& name, TStringList args) {
    std::string value;
    // ExecuteRoutine reports through its return value whether it ran the routine, and it hands the
    // result back through value.
    EXPECT_TRUE(set.ExecuteRoutine(name, args, value));
    return value;
  };
  // The extra argument is ignored and the first alias is still "1".
  const std::string alias = call("list_Create", {"ignored"});
  EXPECT_EQ(alias, "1");
  EXPECT_EQ(call("list_Add", {alias}), "0");  // the missing value reads as empty
  // The item added with no value reads back as empty, and the extra argument is ignored.
  EXPECT_EQ(call("list_GetByIndex", {alias, "0", "extra"}), "");
  EXPECT_THROW(call("list_Count", {}), platform::Exception);  // no alias is no list
}

// The items of an array list are the alias texts of plain lists, each read as one row; both kinds
// share one alias registry, so list_Count answers for array aliases too.
class ArrayListTest : public SystemListsTest {
 protected:
  // An array list with two row lists: rows "1" (a, b) and "2" (c), array "3".
  ArrayListTest() {
    row1_ = NewList({"a", "b"});
    row2_ = NewList({"c"});
    array_ = Call("array_list_Create", {});
    Call("array_list_Add", {array_, row1_});
    Call("array_list_Add", {array_, row2_});
  }
  // True only when list_Count on the alias raises nothing, which CallError shows as "(no error)";
  // it works for array aliases as well.
  bool Registered(const std::string& alias) { return CallError("list_Count", {alias}) == "(no error)"; }

  std::string row1_, row2_, array_;
};

// array_list_GetByIndex takes the array alias, a row index, and a column index within that row's
// list.
TEST_F(ArrayListTest, GetByIndexReadsCellsOfRowLists) {
  EXPECT_EQ(Call("array_list_Count", {array_}), "2");
  EXPECT_EQ(Call("array_list_GetByIndex", {array_, "1", "0"}), "c");
  EXPECT_EQ(Call("array_list_GetByIndex", {array_, "0", "1"}), "b");
  // A negative row or column gives empty text rather than an error, while a row or column past the
  // end fails with that index in the message.
  EXPECT_EQ(Call("array_list_GetByIndex", {array_, "-1", "0"}), "");
  EXPECT_EQ(Call("array_list_GetByIndex", {array_, "0", "-1"}), "");
  EXPECT_EQ(Call("array_list_IndexOf", {array_, row2_}), "1");
  EXPECT_EQ(Call("array_list_IndexOf", {array_, "77"}), "-1");
  // The insert shifts the rows: index 0 holds "not a list", 1 holds row1 and 2 holds row2.
  Call("array_list_Insert", {array_, "0", "not a list"});
  EXPECT_EQ(Call("array_list_GetByIndex", {array_, "0", "0"}), "");  // not a registered alias
  EXPECT_EQ(CallError("array_list_GetByIndex", {array_, "5", "0"}), "List index out of bounds (5)");
  // Row 2 is now row2, which holds only "c", so column 1 is out of bounds.
  EXPECT_EQ(CallError("array_list_GetByIndex", {array_, "2", "1"}), "List index out of bounds (1)");
  EXPECT_EQ(CallError("array_list_GetByIndex", {array_, "a", "0"}), "'a' is not a valid integer value");
}

// Deleting or removing an item that holds a list alias also releases that list; an item that names
// no list is only removed.
TEST_F(ArrayListTest, DeleteAndRemoveFreeTheRowLists) {
  EXPECT_EQ(Call("array_list_Delete", {array_, "0"}), "");
  EXPECT_FALSE(Registered(row1_));
  EXPECT_EQ(CallError("list_Count", {row1_}), "Unrecognized List instance with alias " + row1_);
  EXPECT_EQ(Call("array_list_Count", {array_}), "1");
  EXPECT_EQ(Call("array_list_Remove", {array_, row2_}), "");
  EXPECT_FALSE(Registered(row2_));
  EXPECT_EQ(Call("array_list_Count", {array_}), "0");
  Call("array_list_Add", {array_, "plain"});
  EXPECT_EQ(Call("array_list_Delete", {array_, "0"}), "");  // not a list: only deleted
  // The array is empty again, so index 0 is out of bounds.
  EXPECT_EQ(CallError("array_list_Delete", {array_, "0"}), "List index out of bounds (0)");
}

// Clear releases every row list and empties the array; Release does the same and then releases the
// array itself.
TEST_F(ArrayListTest, ReleaseAndClearFreeEveryRow) {
  EXPECT_EQ(Call("array_list_Clear", {array_}), "");
  EXPECT_FALSE(Registered(row1_));
  EXPECT_FALSE(Registered(row2_));
  EXPECT_EQ(Call("array_list_Count", {array_}), "0");

  const std::string r = NewList({"x"});
  Call("array_list_Add", {array_, r});
  EXPECT_EQ(Call("array_list_Release", {array_}), "");
  EXPECT_FALSE(Registered(r));
  EXPECT_FALSE(Registered(array_));
}

// The rows become row1, "stray" and row2; Release walks them in order, frees row1 and then fails
// on "stray", so row2 and the array stay registered, and Clear then fails the same way.
TEST_F(ArrayListTest, ReleaseStopsAtAnItemThatIsNoListAfterFreeingEarlierRows) {
  Call("array_list_Insert", {array_, "1", "stray"});
  EXPECT_EQ(CallError("array_list_Release", {array_}), "List index out of bounds (-1)");
  EXPECT_FALSE(Registered(row1_));
  EXPECT_TRUE(Registered(row2_));
  EXPECT_TRUE(Registered(array_));
  EXPECT_EQ(CallError("array_list_Clear", {array_}), "List index out of bounds (-1)");
}

// When an item names the array itself, Clear empties the array but leaves it registered; Release
// with such an item still frees the array, without error.
TEST_F(ArrayListTest, AnArrayListNamingItselfIsNotFreedWhileWalked) {
  Call("array_list_Add", {array_, array_});
  EXPECT_EQ(Call("array_list_Clear", {array_}), "");
  EXPECT_TRUE(Registered(array_));
  EXPECT_EQ(Call("array_list_Count", {array_}), "0");
  Call("array_list_Add", {array_, array_});
  Call("array_list_Add", {array_, array_});
  EXPECT_EQ(Call("array_list_Delete", {array_, "0"}), "");
  EXPECT_EQ(Call("array_list_Remove", {array_, array_}), "");
  EXPECT_EQ(Call("array_list_Count", {array_}), "0");
  Call("array_list_Add", {array_, array_});
  EXPECT_EQ(Call("array_list_Release", {array_}), "");
  EXPECT_FALSE(Registered(array_));
}

// IndexOfValue takes a value, a comma list and a mode; an exact match gives its index, and
// otherwise the mode decides.
TEST_F(SystemListsTest, IndexOfValue) {
  struct Case {
    const char* value;
    const char* list;
    const char* mode;
    const char* expected;
  };
  // Trace for 25 in 10,20,30: it lies between items 1 and 2, so MatchLower gives 1 and MatchHigher
  // gives 2; 5 lies below all items and gives 0, and 35 lies above all and gives 2 in either mode.
  // Mode words ignore case.
  const Case cases[] = {
      {"20", "10,20,30", "MatchLower", "1"},
      {"20", "10,20,30", "", "1"},
      {"25", "10,20,30", "matchlower", "1"},
      {"25", "10,20,30", "MATCHHIGHER", "2"},
      {"5", "10,20,30", "MatchLower", "0"},
      {"5", "10,20,30", "MatchHigher", "0"},
      {"35", "10,20,30", "MatchHigher", "2"},
      {"35", "10,20,30", "MatchLower", "2"},
      {"25", "10,20,30", "DefIndex=7", "7"},
      {"25", "10,20,30", "xDefIndex=7", "=7"},  // from the tenth character on
      {"25", "10,20,30", "other", "-1"},
      {" b ", " a, B ,c ", " ", "1"},
      {"bb", "a,c", "MatchLower", "0"},
      {"bb", "a,c", "MatchHigher", "1"},
      {"x", "10,20", "MatchLower", "0"},    // not a number: counts as 0
      {"x", "10,20", "MatchHigher", "0"},
      {"15.5", "10,20", "MatchLower", "0"},
      {"", "", "", "0"},                    // an empty text is one empty item
      {"20.00001", "10, 20, 30", "MatchLower", "0"},  // currency: four places, so 20
  };
  // Text items and the value are trimmed and compared without case, so " b " finds " B " at 1, and
  // when neither side is a number "bb" falls between a and c.
  for (const Case& c : cases)
    EXPECT_EQ(Call("IndexOfValue", {c.value, c.list, c.mode}), c.expected)
        << c.value << " in " << c.list << " " << c.mode;
  // A number text that does not convert.
  EXPECT_EQ(CallError("IndexOfValue", {"-", "10,20", "MatchLower"}),
            "'-' is not a valid floating point value");
}

// ValueByIndex takes the index text first and the comma list second; the index and the items are
// trimmed and the item's case is kept, and an index that is out of range, negative, non-numeric or
// empty gives empty text.
TEST_F(SystemListsTest, ValueByIndex) {
  const char* cases[][3] = {{"1", "a, b ,c", "b"}, {" 0 ", " a ,b", "a"}, {"3", "a, b ,c", ""},
                            {"-1", "a,b", ""},      {"x", "a,b", ""},       {"", "a", ""},
                            {"0", "", ""},          {"1", "A,Bc", "Bc"}};
  for (const auto& c : cases) EXPECT_EQ(Call("ValueByIndex", {c[0], c[1]}), c[2]) << c[0] << " " << c[1];
}

}  // namespace
}  // namespace zuv
