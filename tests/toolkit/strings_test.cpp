// String lists: entries with attached numbers, name=value helpers, the CR LF text form, and
// lists bound to a control.
#include "toolkit/strings.h"

#include <gtest/gtest.h>

#include <QComboBox>

#include "toolkit/combo_box.h"
#include "toolkit/form.h"

namespace {

using namespace tk;

// Add attaches 0, and InsertObject shifts later entries down. Move(0, 2) gives Boat, Home, Auto,
// carrying 1000 along with Auto. Delete(0) then leaves Home, Auto, so the case-insensitive
// IndexOf("AUTO") and IndexOfObject(1000) both return 1.
TEST(StringsTest, EntriesKeepTheirAttachedNumbers) {
  TStringList list;
  list.AddObject("Auto", 1000);
  list.Add("Home");
  list.InsertObject(1, "Boat", 7);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Strings(1), "Boat");
  EXPECT_EQ(list.Objects(0), 1000);
  EXPECT_EQ(list.Objects(1), 7);
  EXPECT_EQ(list.Objects(2), 0);
  list.Move(0, 2);
  EXPECT_EQ(list.Strings(2), "Auto");
  EXPECT_EQ(list.Objects(2), 1000);
  list.Delete(0);
  EXPECT_EQ(list.Strings(0), "Home");
  EXPECT_EQ(list.IndexOf("AUTO"), 1);
  EXPECT_EQ(list.IndexOfObject(1000), 1);
  EXPECT_EQ(list.IndexOf("Car"), -1);
}

// The error text includes the bad index. With one entry, Delete(-1) and Insert(3, ...) are both
// out of bounds.
TEST(StringsTest, IndexOutsideTheListRaisesTheListError) {
  TStringList list;
  list.Add("one");
  try {
    list.Strings(1);
    FAIL() << "no error";
  } catch (const EStringListError& error) {
    EXPECT_STREQ(error.what(), "List index out of bounds (1)");
  }
  EXPECT_THROW(list.Delete(-1), EStringListError);
  EXPECT_THROW(list.Insert(3, "x"), EStringListError);
}

// A name ends at the first '=', so entry 2's value keeps its second '='. An entry without '=', or
// one that begins with '=', has an empty name. SetValues rewrites an existing entry using the name
// as passed, appends a new name at the end, and removes the entry when the value is empty, so five
// entries become four.
TEST(StringsTest, NameValueEntries) {
  TStringList list;
  list.SetText("CARRIER1=First Carrier\r\nplain\r\nCarrier2=Second=Two\r\n=divider");
  EXPECT_EQ(list.Names(0), "CARRIER1");
  EXPECT_EQ(list.Names(1), "");
  EXPECT_EQ(list.ValueFromIndex(2), "Second=Two");
  EXPECT_EQ(list.Values("carrier2"), "Second=Two");
  EXPECT_EQ(list.Values("missing"), "");
  EXPECT_EQ(list.IndexOfName("CARRIER2"), 2);
  EXPECT_EQ(list.Names(3), "");
  EXPECT_EQ(list.ValueFromIndex(3), "divider");
  list.SetValues("Carrier1", "Renamed");
  EXPECT_EQ(list.Strings(0), "Carrier1=Renamed");
  list.SetValues("Carrier3", "Third");
  EXPECT_EQ(list.Strings(4), "Carrier3=Third");
  list.SetValues("CARRIER3", "");
  EXPECT_EQ(list.Count(), 4);
}

// CR LF, a lone LF and a lone CR each end an entry, and a trailing break adds no empty entry. Text
// writes CR LF after every entry, including the last.
TEST(StringsTest, TextSplitsAtEveryLineBreakForm) {
  TStringList list;
  list.SetText("a\r\nb\nc\rd\r\n");
  EXPECT_EQ(list.Count(), 4);
  EXPECT_EQ(list.Strings(3), "d");
  EXPECT_EQ(list.Text(), "a\r\nb\r\nc\r\nd\r\n");
  list.SetText("x\n\ny");
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Strings(1), "");
  list.SetText("");
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Text(), "");
}

// Between BeginUpdate and EndUpdate no change is announced; EndUpdate announces once. After the
// deletion the list holds b and c, which Assign copies.
TEST(StringsTest, ChangesAreAnnouncedOnceAfterAnUpdate) {
  TStringList list;
  int changes = 0;
  list.OnChange = [&](TStrings* sender) {
    EXPECT_EQ(sender, &list);
    ++changes;
  };
  list.Add("a");
  EXPECT_EQ(changes, 1);
  list.BeginUpdate();
  list.Add("b");
  list.Add("c");
  list.Delete(0);
  EXPECT_EQ(changes, 1);
  list.EndUpdate();
  EXPECT_EQ(changes, 2);
  TStringList copy;
  copy.Assign(list);
  EXPECT_EQ(copy.Text(), "b\r\nc\r\n");
}

// The Items list is mirrored into the QComboBox. Renaming the selected entry updates the shown
// text, SetText selects the matching entry, and Clear leaves no selection (-1).
TEST(StringsTest, ComboBoxItemsShowInTheControl) {
  TForm form;
  auto* combo = Make<TComboBox>(&form, &form, "cbDescription");
  combo->SetStyle(csDropDownList);
  auto* qcombo = static_cast<QComboBox*>(combo->Widget());
  combo->Items()->AddObject("First Carrier", 1);
  combo->Items()->Add("Second Carrier");
  ASSERT_EQ(qcombo->count(), 2);
  EXPECT_EQ(qcombo->itemText(1).toStdString(), "Second Carrier");
  EXPECT_EQ(combo->ItemIndex(), -1);

  combo->SetItemIndex(1);
  EXPECT_EQ(combo->Text(), "Second Carrier");
  combo->Items()->Add("Third Carrier");  // adding keeps the selection
  EXPECT_EQ(combo->ItemIndex(), 1);
  combo->Items()->SetStrings(1, "Renamed");
  EXPECT_EQ(qcombo->currentText().toStdString(), "Renamed");
  combo->SetText("Third Carrier");
  EXPECT_EQ(combo->ItemIndex(), 2);
  combo->Items()->Clear();
  EXPECT_EQ(qcombo->count(), 0);
  EXPECT_EQ(combo->ItemIndex(), -1);
}

// Setting ItemIndex from code fires no events. An emitted activated signal stands for a person's
// pick: it gives click, then select with ItemIndex already updated. With OnSelect cleared, the
// pick ends with change instead.
TEST(StringsTest, ComboBoxEventsComeOnlyFromAPersonsPick) {
  TForm form;
  auto* combo = Make<TComboBox>(&form, &form, "cbDescription");
  combo->SetStyle(csDropDownList);
  combo->Items()->SetText("A\r\nB\r\nC\r\n");
  std::vector<std::string> events;
  combo->OnClick = [&](TComponent*) { events.push_back("click"); };
  combo->OnSelect = [&](TComponent*) { events.push_back("select " + std::to_string(combo->ItemIndex())); };
  combo->OnChange = [&](TComponent*) { events.push_back("change"); };
  combo->SetItemIndex(2);
  EXPECT_TRUE(events.empty());
  auto* qcombo = static_cast<QComboBox*>(combo->Widget());
  qcombo->setCurrentIndex(1);
  emit qcombo->activated(1);
  EXPECT_EQ(events, (std::vector<std::string>{"click", "select 1"}));
  combo->OnSelect = nullptr;
  emit qcombo->activated(1);
  EXPECT_EQ(events.back(), "change");
}

}  // namespace
