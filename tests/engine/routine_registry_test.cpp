/*
 * Tests the routine registry through a small routine set that fills a table of names, parameter
 * counts and handlers, and through the broker that holds those entries. Calls go through
 * ExecuteRoutine. It looks a name up without regard to case, checks the argument count before the
 * handler runs, and leaves the caller's value as it was when no entry matches. Further tests cover
 * a derived set that rebuilds its base's entries before adding its own, the factory from
 * InterfaceClassOf, the broker's index errors and removal, and the shared truth-value and count
 * helpers.
 */
#include "engine/routine_registry.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace zuv {
namespace {

// A small set: GetVar takes one argument, Join any number, Twice is registered twice with
// different handlers, Listed checks its count through DoRoutineValidate.
class TTestSet : public Tzuv_cpI_InstructionInterface {
 public:
  explicit TTestSet(void* pData = nullptr) {
    // Inside this constructor the virtual call reaches TTestSet::PopulateLists even when a
    // TExtendedSet is being built, so a plain TTestSet answers calls as soon as it exists.
    PopulateLists();
    SetData(pData);
  }

  void PopulateLists() override {
    // "Twice" and "twice" both match any spelling of that name, so lookup stops at index 2 and
    // Second is never reached by name. Listed takes kAnyParamCount, so ExecuteRoutine does no
    // count check for it and the handler checks the count itself.
    static constexpr std::array<TRoutineDef<TTestSet>, 5> kTable{{
        {"GetVar", 1, &TTestSet::GetVar},
        {"Join", kAnyParamCount, &TTestSet::Join},
        {"Twice", 0, &TTestSet::First},
        {"twice", 0, &TTestSet::Second},
        {"Listed", kAnyParamCount, &TTestSet::Listed},
    }};
    // Clearing first keeps a second run from doubling the entries: TExtendedSet runs this method
    // once from the base constructor and again from its own, and its test expects 6 entries, not
    // 11.
    ClearRoutines();
    AddRoutines<TTestSet>(kTable);
  }

  // Counts the bodies of GetVar, Join and Listed that ran past their checks (First and Second do
  // not count), so a test can show that a handler never ran.
  int runs = 0;

 private:
  // name is the name as the caller spelled it: "getVAR" with {"a"} gives "getVAR=a". p[0] is
  // reached only after the count check for 1 has passed.
  std::string GetVar(const std::string& name, const TStringList& p) {
    ++runs;
    return name + "=" + p[0];
  }
  // Registered with any count, so an empty list is allowed and gives "".
  std::string Join(const std::string&, const TStringList& p) {
    ++runs;
    std::string out;
    for (const auto& s : p) out += s;
    return out;
  }
  std::string First(const std::string&, const TStringList&) { return "first"; }
  std::string Second(const std::string&, const TStringList&) { return "second"; }
  std::string Listed(const std::string& name, const TStringList& p) {
    // The check comes before ++runs, so a call whose validation throws leaves runs unchanged.
    DoRoutineValidate(name, 2, p);
    ++runs;
    return "listed";
  }
};

// A set that extends TTestSet with one routine of its own.
class TExtendedSet : public TTestSet {
 public:
  // The base constructor already ran TTestSet::PopulateLists, and this call runs the override. The
  // clear inside the base version keeps the result at 5 + 1 entries.
  TExtendedSet() { PopulateLists(); }
  void PopulateLists() override {
    TTestSet::PopulateLists();
    // Appended after the five base entries, so it lands at index 5 with a count of 0.
    AddRoutine("Extra", [](const std::string&, const TStringList&) { return std::string("x"); }, 0);
  }
};

// value starts as "NOTSET" so a test can tell whether ExecuteRoutine wrote to it at all. found is
// filled only when a pointer is passed.
std::string Call(Tzuv_cpI_InstructionInterface& set, const std::string& name, TStringList args,
                bool* found = nullptr) {
  std::string value = "NOTSET";
  const bool ok = set.ExecuteRoutine(name, args, value);
  if (found) *found = ok;
  return value;
}

// Matching ignores case but does not trim: a leading or trailing space gives -1. Name() keeps the
// spelling as registered, and each item's Owner points back to the broker that holds it.
TEST(RoutineSetTest, FindsNamesWithoutRegardToCase) {
  TTestSet set;
  const TInstructionsBroker& broker = set.InstructionsBroker();
  EXPECT_EQ(broker.Count(), 5);
  EXPECT_EQ(broker.GetIndex("getvar"), 0);
  EXPECT_EQ(broker.GetIndex("GETVAR"), 0);
  EXPECT_EQ(broker.GetIndex(" GetVar"), -1);
  EXPECT_EQ(broker.GetIndex("GetVar "), -1);
  EXPECT_EQ(broker.GetIndex("TWICE"), 2);
  EXPECT_EQ(broker.Name(3), "twice");
  EXPECT_EQ(broker.Item(0).Owner, &broker);
  EXPECT_EQ(broker.Item(0).ParamCount, 1);
}

TEST(RoutineSetTest, RunsTheHandlerWithTheNameAsCalled) {
  TTestSet set;
  bool found = false;
  EXPECT_EQ(Call(set, "getVAR", {"a"}, &found), "getVAR=a");
  EXPECT_TRUE(found);
  EXPECT_EQ(Call(set, "Join", {}), "");
  EXPECT_EQ(Call(set, "JOIN", {"a", "b", "c"}), "abc");
  EXPECT_EQ(Call(set, "twice", {}), "first");  // the first entry of a name wins
}

TEST(RoutineSetTest, UnknownNameLeavesTheValue) {
  TTestSet set;
  bool found = true;
  EXPECT_EQ(Call(set, "Missing", {"a"}, &found), "NOTSET");
  EXPECT_FALSE(found);
  EXPECT_EQ(Call(set, " GetVar", {"a"}, &found), "NOTSET");
  EXPECT_FALSE(found);
}

// The message is the name as called, the number found and the number expected, then each argument
// followed by CRLF. Here "getvar" with {"a","b"} gives 2 found against 1 expected.
TEST(RoutineSetTest, WrongArgumentCountRaisesBeforeTheHandlerRuns) {
  TTestSet set;
  std::string value = "NOTSET";
  TStringList args{"a", "b"};
  try {
    set.ExecuteRoutine("getvar", args, value);
    FAIL() << "no error";
  } catch (const platform::Exception& e) {
    EXPECT_STREQ(e.what(), "getvar: 2 items found but 1 expected.\r\na\r\nb\r\n");
  }
  // The unchanged value and runs of 0 show that the count check throws before the handler is
  // entered.
  EXPECT_EQ(value, "NOTSET");
  EXPECT_EQ(set.runs, 0);
}

TEST(RoutineSetTest, DoRoutineValidateAsksTheEventWhenAssigned) {
  TTestSet set;
  EXPECT_EQ(Call(set, "Listed", {"only one"}), "listed");  // no event: any count
  std::vector<std::string> asked;
  // The event takes over the check. This one records name/expected/size and then hands the
  // decision to ValidParamCount, which throws on a mismatch.
  set.OnRoutineValidate = [&](const std::string& name, int expected, const TStringList& p) {
    asked.push_back(name + "/" + std::to_string(expected) + "/" + std::to_string(p.size()));
    return ValidParamCount(name, expected, p);
  };
  EXPECT_EQ(Call(set, "listed", {"a", "b"}), "listed");
  EXPECT_THROW(Call(set, "Listed", {"a"}), platform::Exception);
  EXPECT_EQ(asked, (std::vector<std::string>{"listed/2/2", "Listed/2/1"}));
  // 2 = the call made before the event was set plus the passing "listed" call; the throwing call
  // never reached ++runs.
  EXPECT_EQ(set.runs, 2);
}

TEST(RoutineSetTest, BaseTakesNoLanguageConstruct) {
  TTestSet set;
  std::string result = "kept";
  // The base set claims no construct: it returns false and leaves result unwritten.
  EXPECT_FALSE(set.CheckLanguageConstruct("RepeatWhile#BOOL#1#/BOOL#", result));
  EXPECT_EQ(result, "kept");
}

TEST(RoutineSetTest, KeepsDataEngineAndInputStream) {
  int data = 0;
  TTestSet set(&data);
  EXPECT_EQ(set.Data(), &data);
  // cpI() is nullptr for a set constructed on its own.
  EXPECT_EQ(set.cpI(), nullptr);
  set.SetInputStream("<xml/>");
  EXPECT_EQ(set.InputStream(), "<xml/>");
}

TEST(RoutineSetTest, SetClassMakesASetWithItsData) {
  int data = 0;
  // The class value is a callable that takes the data pointer and yields a pointer-like set,
  // already populated.
  const Tzuv_cpI_InterfaceClass setClass = InterfaceClassOf<TTestSet>();
  const auto set = setClass(&data);
  EXPECT_EQ(set->Data(), &data);
  EXPECT_EQ(Call(*set, "GetVar", {"v"}), "GetVar=v");
}

TEST(RoutineSetTest, ExtendedSetRegistersBaseRoutinesFirstAndOnce) {
  TExtendedSet set;
  const TInstructionsBroker& broker = set.InstructionsBroker();
  ASSERT_EQ(broker.Count(), 6);
  EXPECT_EQ(broker.Name(0), "GetVar");
  EXPECT_EQ(broker.Name(5), "Extra");
  EXPECT_EQ(Call(set, "extra", {}), "x");
  EXPECT_EQ(Call(set, "getvar", {"v"}), "getvar=v");
}

// "A" and "a" are both kept as separate entries, giving three entries with indices 0 to 2.
TEST(InstructionsBrokerTest, IndexErrorsAndRemoval) {
  TInstructionsBroker broker;
  const auto handler = [](const std::string& n, const TStringList&) { return n; };
  broker.AddInstruction("A", handler);
  broker.AddInstruction("B", handler);
  broker.AddInstruction("a", handler);
  try {
    broker.Item(3);
    FAIL() << "no error";
  } catch (const EListError& e) {
    EXPECT_STREQ(e.what(), "InstructionsBroker: Index out of bounds");
  }
  EXPECT_THROW(broker.Item(-1), EListError);
  try {
    // SetItem reports a range error with its own message, unlike Item.
    broker.SetItem(3, TInstructionItem{});
    FAIL() << "no error";
  } catch (const EListError& e) {
    EXPECT_STREQ(e.what(), "InstructionItem Error");
  }
  EXPECT_THROW(broker.Delete(5), EListError);

  // Replacing an entry keeps its name; the entry belongs to this registry.
  broker.SetItem(1, TInstructionItem{nullptr, [](const std::string&, const TStringList&) { return std::string("new"); }, 0});
  // Owner is set to this broker even though the item passed in had nullptr.
  EXPECT_EQ(broker.Item(1).Owner, &broker);
  EXPECT_EQ(broker.Item(1).OnInstruction("B", {}), "new");

  // Names go with their entries, so a later entry of the same name takes over.
  broker.Delete(0);
  // After Delete(0) the remaining entries move down: "B" at 0 and "a" at 1, and "a" now answers a
  // lookup of "A".
  EXPECT_EQ(broker.Count(), 2);
  EXPECT_EQ(broker.Name(0), "B");
  EXPECT_EQ(broker.GetIndex("A"), 1);
  broker.Clear();
  EXPECT_EQ(broker.Count(), 0);
  // Clear also empties lookup, so a name that was present returns -1.
  EXPECT_EQ(broker.GetIndex("b"), -1);
}

TEST(SharedHelpersTest, IsTrueValue) {
  // Only these exact words, in any case, and "1" count as true. Single letters, other numbers,
  // surrounding spaces and the empty string do not.
  for (const char* text : {"true", "TRUE", "True", "yes", "Yes", "YES", "1"}) EXPECT_TRUE(IsTrueValue(text)) << text;
  for (const char* text : {"Y", "T", "0", " 1", "1 ", "", "-1", "truth", "on"}) EXPECT_FALSE(IsTrueValue(text)) << text;
}

TEST(SharedHelpersTest, BoolToNumStr) {
  EXPECT_EQ(BoolToNumStr(true), "1");
  EXPECT_EQ(BoolToNumStr(false), "0");
}

TEST(SharedHelpersTest, ValidParamCount) {
  // Returns true when the list size equals the expected count, including 0 with an empty list.
  EXPECT_TRUE(ValidParamCount("R", 0, {}));
  EXPECT_TRUE(ValidParamCount("R", 2, {"a", "b"}));
  try {
    ValidParamCount("Routine", 2, {"a", "b", "c"});
    FAIL() << "no error";
  } catch (const platform::Exception& e) {
    EXPECT_STREQ(e.what(), "Routine: 3 items found but 2 expected.\r\na\r\nb\r\nc\r\n");
  }
}

}  // namespace
}  // namespace zuv
