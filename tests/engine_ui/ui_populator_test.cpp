/*
 * Checks how the populator fills lists on a form from the values file ui_values.xml under
 * Forms/Values. LoadSelectionValues walks the form's components and appends to the Items of each
 * one whose Tag passes the bounds. LoadComponentValues loads a single component, either by its Tag
 * or by an ID and a property given in the call. The tests also cover the Tag bounds, a validation
 * handler that can drop entries or stop the load, and how the file and the path are changed.
 */
#include "engine/ui/ui_populator.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/support/engine_fixture.h"
#include "support/test_form.h"
#include "toolkit/published_properties.h"

namespace zuv {
namespace {

using testui::Entries;
using testui::ShownItems;
using Texts = std::vector<std::string>;

const std::string kPopulatorData = ZUV_TEST_DATA_DIR;
const std::string kValues = kPopulatorData + "/ui_values.xml";
// LoaderValuesPath returns this path with a trailing slash added.
const std::string kValuesPath = "Forms/Values";

class UIPopulatorTest : public ::testing::Test {
 protected:
  UIPopulatorTest() : form_(std::make_unique<testui::TfrmTest>()), populator_(kValues, kValuesPath) {}

  std::unique_ptr<testui::TfrmTest> form_;
  TzuvUIPopulator populator_;
};

TEST_F(UIPopulatorTest, FormListsAreFilledByTagAndShowInTheControls) {
  populator_.LoadSelectionValues(form_.get());
  // The number after # is the one attached to each entry in the file; Tag 1000 gets the states,
  // and both Tag 5 lists get the same two entries.
  EXPECT_EQ(Entries(form_->cboState->Items()), (Texts{"Alabama#1", "Alaska#2", "Arizona#0"}));
  EXPECT_EQ(Entries(form_->cboPlain->Items()), (Texts{"Auto=A#0", "Home=H#0"}));
  EXPECT_EQ(Entries(form_->cboLast->Items()), (Texts{"Auto=A#0", "Home=H#0"}));
  // Tag 0 and negative Tags are left alone with the default bounds.
  EXPECT_EQ(form_->cboNone->Items()->Count(), 0);
  EXPECT_EQ(form_->cboMinus->Items()->Count(), 0);

  EXPECT_EQ(ShownItems(form_->cboState), (Texts{"Alabama", "Alaska", "Arizona"}));
  EXPECT_EQ(ShownItems(form_->cboPlain), (Texts{"Auto=A", "Home=H"}));
  form_->Show();
  // Picking index 1 shows that entry's text in the edit part.
  form_->cboState->SetItemIndex(1);
  EXPECT_EQ(form_->cboState->Text(), "Alaska");
  EXPECT_TRUE(testui::ShowsSomething(form_->Grab()));
}

TEST_F(UIPopulatorTest, LoadingTwiceDoublesEveryList) {
  populator_.LoadSelectionValues(form_.get());
  // A second load appends without clearing, so each list holds its entries twice and the three
  // states become six.
  populator_.LoadSelectionValues(form_.get());
  EXPECT_EQ(Entries(form_->cboPlain->Items()),
            (Texts{"Auto=A#0", "Home=H#0", "Auto=A#0", "Home=H#0"}));
  EXPECT_EQ(ShownItems(form_->cboState).size(), 6u);
}

TEST_F(UIPopulatorTest, TagBoundsChooseTheComponents) {
  struct Case {
    std::int32_t lower, upper;
    std::vector<std::int32_t> qualifying, left;
  };
  // Read across: with both bounds 0 only positive Tags pass; an upper bound of 0 means no upper
  // limit; otherwise both bounds are inclusive, except that when they add up to 0 a Tag must lie
  // above Lower, so -5..5 lets 6 through but not -5.
  const std::vector<Case> cases = {
      {0, 0, {1, 5, 1000}, {0, -1, -1000}},
      {5, 0, {5, 6, 1000000}, {4, 0, -5}},          // no upper limit
      {5, 1000, {5, 999, 1000}, {4, 1001}},
      {-5, 5, {-4, 0, 5, 6}, {-5, -6}},             // the sum is 0: above Lower only
      {-5, 6, {-5, 0, 6}, {-6, 7}},
      {0, 100, {0, 50, 100}, {-1, 101}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lower) + ".." + std::to_string(c.upper));
    // Both setters run for every case, so no bound carries over from the case before.
    populator_.SetLoadTagKeyLower(c.lower);
    populator_.SetLoadTagKeyUpper(c.upper);
    for (auto tag : c.qualifying) EXPECT_TRUE(populator_.TagQualifies(tag)) << tag;
    for (auto tag : c.left) EXPECT_FALSE(populator_.TagQualifies(tag)) << tag;
  }
}

TEST_F(UIPopulatorTest, AComponentWithoutTheListStopsTheLoad) {
  // With Tag 1000 the timer now qualifies, but as a component without Items it raises the error.
  form_->tmrPoll->SetTag(1000);
  EXPECT_EQ(ErrorMessageOf([&] { populator_.LoadSelectionValues(form_.get()); }),
            "Property Items does not exist");
  // The lists before the timer were loaded, the one after it was not.
  EXPECT_EQ(form_->cboState->Items()->Count(), 3);
  EXPECT_EQ(form_->cboPlain->Items()->Count(), 2);
  EXPECT_EQ(form_->cboLast->Items()->Count(), 0);
}

TEST_F(UIPopulatorTest, ValidationLeavesItemsOutAndKeepsTheOrder) {
  std::vector<std::string> asked;
  // The handler gets the list ID (the Tag), the number attached to the entry and the entry's text;
  // returning false drops that entry.
  populator_.OnValidateValue = [&](std::int32_t id, std::int32_t code, const std::string& text) {
    asked.push_back(std::to_string(id) + ":" + std::to_string(code) + ":" + text);
    return code != 2;
  };
  populator_.LoadComponentValues(form_->cboState);
  // Alaska carries 2 and is dropped, while the other two keep their order.
  EXPECT_EQ(Entries(form_->cboState->Items()), (Texts{"Alabama#1", "Arizona#0"}));
  EXPECT_EQ(asked, (Texts{"1000:1:Alabama", "1000:2:Alaska", "1000:0:Arizona"}));

  asked.clear();
  populator_.LoadComponentValues(form_->cboPlain);
  EXPECT_EQ(asked, (Texts{"5:0:Auto=A", "5:0:Home=H"}));

  // A handler that raises stops the load; the list keeps what was added before.
  populator_.OnValidateValue = [](std::int32_t, std::int32_t code, const std::string&) -> bool {
    if (code == 2) throw std::runtime_error("refused");
    return true;
  };
  // Cleared first, because the earlier load left Alabama and Arizona in the list.
  form_->cboState->Items()->Clear();
  EXPECT_EQ(ErrorMessageOf([&] { populator_.LoadComponentValues(form_->cboState); }), "refused");
  EXPECT_EQ(ShownItems(form_->cboState), (Texts{"Alabama"}));
}

TEST_F(UIPopulatorTest, OneComponentByTagIdOrProperty) {
  // LoadComponentValues ignores the bounds: a Lower of 2000 still lets cboPlain's Tag 5 load.
  populator_.SetLoadTagKeyLower(2000);  // bounds play no part here
  populator_.LoadComponentValues(form_->cboPlain);
  EXPECT_EQ(Entries(form_->cboPlain->Items()), (Texts{"Auto=A#0", "Home=H#0"}));
  // An explicit ID of 7 is used in place of cboNone's Tag 0.
  populator_.LoadComponentValues(form_->cboNone, 7);
  EXPECT_EQ(Entries(form_->cboNone->Items()), (Texts{"Red=R#0"}));
  // The property name matches Lines in any case, and ID 1000 brings the states into the gauge's
  // list.
  populator_.LoadComponentValues(form_->gauge, "lines", 1000);
  EXPECT_EQ(Entries(form_->gauge->Lines()), (Texts{"Alabama#1", "Alaska#2", "Arizona#0"}));
  // An empty property name falls back to Items, and ID 5 adds two entries to a control whose Tag
  // is -1.
  populator_.LoadComponentValues(form_->cboMinus, "", 5);
  EXPECT_EQ(form_->cboMinus->Items()->Count(), 2);
  // An ID no list carries adds nothing.
  populator_.LoadComponentValues(form_->cboMinus, 4242);
  EXPECT_EQ(form_->cboMinus->Items()->Count(), 2);
}

TEST_F(UIPopulatorTest, PropertiesThatAreNoListsAreLeftAlone) {
  // Properties that exist but are no string lists pass with neither an error nor an effect.
  populator_.LoadComponentValues(form_->gauge, "Anything", 5);  // a variant
  populator_.LoadComponentValues(form_->gauge, "Font", 5);      // an object, but no list
  populator_.LoadComponentValues(form_->gauge, "Ratio", 5);
  EXPECT_EQ(ErrorMessageOf([&] { populator_.LoadComponentValues(form_->gauge, "Items", 5); }),
            "Property Items does not exist");
  EXPECT_EQ(ErrorMessageOf([&] { populator_.LoadComponentValues(form_->tmrPoll); }),
            "Property Items does not exist");
  // The missing property raises tk::EPropertyError.
  EXPECT_THROW(populator_.LoadComponentValues(form_->gauge, "Items", 5), tk::EPropertyError);
}

TEST_F(UIPopulatorTest, NamesAndPathsChangeOnlyWhenTheyDiffer) {
  // DefinitionName starts empty even though the loader already uses the file given to the
  // constructor.
  EXPECT_EQ(populator_.DefinitionName(), "");
  EXPECT_EQ(populator_.LoaderDefinitionFile(), kValues);
  EXPECT_EQ(populator_.ValuesPath(), kValuesPath);
  EXPECT_EQ(populator_.LoaderValuesPath(), kValuesPath + "/");

  // A path that differs only in case is taken as the same one and leaves ValuesPath unchanged.
  populator_.SetValuesPath("FORMS/VALUES");
  EXPECT_EQ(populator_.ValuesPath(), kValuesPath);
  populator_.SetValuesPath("Forms/OtherValues");
  populator_.LoadComponentValues(form_->cboState);
  EXPECT_EQ(Entries(form_->cboState->Items()), (Texts{"Other file part#9"}));

  // A new definition name switches the file the loader reads; Forms/Values differs from the
  // current Forms/OtherValues, so the path changes too.
  populator_.SetDefinitionName(kPopulatorData + "/ui_values_other.xml");
  populator_.SetValuesPath("Forms/Values");
  form_->cboState->Items()->Clear();
  populator_.LoadComponentValues(form_->cboState);
  EXPECT_EQ(Entries(form_->cboState->Items()), (Texts{"From the second file#42"}));
}

TEST_F(UIPopulatorTest, AnEmptyValuesPathIsReported) {
  TzuvUIPopulator populator(kValues, "");
  // An empty values path gets no trailing slash, and a load with it fails before any list is
  // touched, so the entry added beforehand stays.
  EXPECT_EQ(populator.LoaderValuesPath(), "");
  form_->cboState->Items()->Add("kept");
  EXPECT_EQ(ErrorMessageOf([&] { populator.LoadSelectionValues(form_.get()); }),
            "ValuesPath not specified on GetValues");
  EXPECT_EQ(Entries(form_->cboState->Items()), (Texts{"kept#0"}));
}

}  // namespace
}  // namespace zuv
