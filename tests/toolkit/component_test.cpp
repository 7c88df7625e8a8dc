// Ownership, names and class names of components.
#include "toolkit/component.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/exception.h"
#include "toolkit/form.h"
#include "toolkit/std_controls.h"
#include "toolkit/timer.h"

namespace zuv {

// Declared in a namespace so the class-name test can show that `ClassName` drops the `zuv::`
// prefix.
class TfrmSample : public tk::TForm {
  Q_OBJECT

 public:
  using tk::TForm::TForm;
};

}  // namespace zuv

namespace {

using namespace tk;

// Records its destruction in a shared log.
class Tracked : public TComponent {
  Q_OBJECT

 public:
  // Passing `owner` registers the component in the owner's list; `log` must outlive it.
  Tracked(TComponent* owner, std::vector<std::string>* log, std::string id)
      : TComponent(owner), log_(log), id_(std::move(id)) {}
  // The id pushed on destruction makes the order in which the owner frees its components visible.
  ~Tracked() override { log_->push_back(id_); }

 private:
  std::vector<std::string>* log_;
  std::string id_;
};

TEST(ComponentTest, OwnerListsComponentsInCreationOrderAndFreesThemLastFirst) {
  std::vector<std::string> log;
  {
    TComponent owner;
    auto* a = new Tracked(&owner, &log, "a");
    auto* b = new Tracked(&owner, &log, "b");
    auto* c = new Tracked(&owner, &log, "c");
    ASSERT_EQ(owner.ComponentCount(), 3);
    EXPECT_EQ(owner.Components(0), a);
    EXPECT_EQ(owner.Components(1), b);
    EXPECT_EQ(owner.Components(2), c);
    EXPECT_EQ(b->Owner(), &owner);
    // Deleting `b` removes it from the owner's list, so `c` moves up to index 1; the owner then
    // frees `c` before `a`, giving the log "b", "c", "a".
    delete b;  // leaves its owner's list
    EXPECT_EQ(owner.ComponentCount(), 2);
    EXPECT_EQ(owner.Components(1), c);
  }
  EXPECT_EQ(log, (std::vector<std::string>{"b", "c", "a"}));
}

TEST(ComponentTest, FindComponentIgnoresAsciiCase) {
  TForm form;
  auto* button = Make<TButton>(&form, &form, "btnConnect");
  // A null parent: the timer is owned by the form but is not one of its controls.
  auto* timer = Make<TTimer>(&form, nullptr, "tiShowDynamic");
  EXPECT_EQ(form.FindComponent("BTNCONNECT"), button);
  EXPECT_EQ(form.FindComponent("tishowdynamic"), timer);
  // A prefix of a name does not match, and an empty name matches nothing.
  EXPECT_EQ(form.FindComponent("btnConnec"), nullptr);
  EXPECT_EQ(form.FindComponent(""), nullptr);
}

TEST(ComponentTest, ClassNamesDropTheNamespace) {
  zuv::TfrmSample form;
  auto* label = Make<TLabel>(&form, &form, "lblTitle");
  auto* timer = Make<TTimer>(&form, nullptr, "tiPulse");
  EXPECT_EQ(form.ClassName(), "TfrmSample");
  EXPECT_EQ(label->ClassName(), "TLabel");
  EXPECT_EQ(timer->ClassName(), "TTimer");
}

TEST(ComponentTest, ControlsAreControlsAndOtherComponentsAreNot) {
  TForm form;
  EXPECT_TRUE(form.IsControl());
  EXPECT_TRUE(Make<TBevel>(&form, &form, "Bevel1")->IsControl());
  EXPECT_FALSE(Make<TTimer>(&form, nullptr, "Timer1")->IsControl());
}

TEST(ComponentTest, DuplicateNamesWithinOneOwnerAreRefused) {
  TForm form;
  Make<TButton>(&form, &form, "btnOK");
  try {
    // Names are compared ignoring case, so "BTNOK" clashes with "btnOK"; the message quotes the
    // new name as written.
    Make<TButton>(&form, &form, "BTNOK");
    FAIL() << "no error";
  } catch (const platform::Exception& error) {
    EXPECT_STREQ(error.what(), "A component named BTNOK already exists");
  }
  TForm other;
  // Uniqueness holds only within one owner.
  EXPECT_NO_THROW(Make<TButton>(&other, &other, "btnOK"));
}

TEST(ComponentTest, ParentAndOwnerAreSeparate) {
  TForm form;
  auto* panel = Make<TPanel>(&form, &form, "Panel1");
  // Owned by the form but parented by the panel, so the form counts only the panel among its
  // controls.
  auto* button = Make<TButton>(&form, panel, "btnApply");
  EXPECT_EQ(button->Owner(), &form);
  EXPECT_EQ(button->Parent(), panel);
  EXPECT_EQ(panel->ControlCount(), 1);
  EXPECT_EQ(form.ControlCount(), 1);
  EXPECT_EQ(button->Widget()->parentWidget(), panel->Widget());
  EXPECT_EQ(GetParentForm(button), &form);
  // Reparenting moves the button from the panel's control list to the form's.
  button->SetParent(&form);
  EXPECT_EQ(panel->ControlCount(), 0);
  EXPECT_EQ(form.ControlCount(), 2);
  EXPECT_EQ(ControlOfWidget(button->Widget()), button);
}

TEST(ComponentTest, FreeingAContainerFreesItsChildrenOwnedElsewhere) {
  TForm form;
  // The panel has no owner; the label is owned by the form but sits in the panel, so freeing the
  // panel destroys the label, which then leaves the form's component list.
  auto panel = std::make_unique<TPanel>(nullptr);
  panel->SetParent(&form);
  Make<TLabel>(&form, panel.get(), "lblInside");
  ASSERT_EQ(form.ComponentCount(), 1);
  panel.reset();
  EXPECT_EQ(form.ComponentCount(), 0);
  EXPECT_EQ(form.ControlCount(), 0);
}

}  // namespace

#include "component_test.moc"
