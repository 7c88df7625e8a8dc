/*
 * Checks how the UI instruction processor ties instruction sets to forms and runs scripts against
 * them. Each test gets a fresh test form and processor, with TMPDIR pointed at a temporary folder.
 * DefineFormInsInterface adds a set for a form and records the form's class name in the run
 * variable UIVAR_FormTagName. Execute and Process then run single statements or a script module
 * through those sets. The fixture frees the processor before the form, and the last test checks
 * the order in which the processor logs freeing its sets.
 */
#include "engine/ui/ui_instruction_processor.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/support/engine_fixture.h"
#include "support/temp_dir.h"
#include "support/test_form.h"
#include "toolkit/screen.h"

namespace zuv {
namespace {

using testui::ShownItems;
using Texts = std::vector<std::string>;

const std::string kDataDir = ZUV_TEST_DATA_DIR;
const std::string kScript = kDataDir + "/ui_script.xml";

// A set that extends the UI set as the program's upload set does: the 8 UI routines first,
// then its own.
class TTestExtendedSet : public TUIInsInterface {
 public:
  // Calls PopulateLists from its own constructor, where this override is the one that runs, so
  // both the UI routines and this class's own are registered.
  explicit TTestExtendedSet(tk::TForm* form) : TUIInsInterface(form) { PopulateLists(); }

  void PopulateLists() override {
    TUIInsInterface::PopulateLists();
    // The second entry repeats the name SetControlProperty; the set still counts 10 routines, and
    // a call by that name is answered by the UI routine at index 0.
    static constexpr std::array<TRoutineDef<TTestExtendedSet>, 2> kOwn{{
        {"Greeting", 1, &TTestExtendedSet::Greeting},
        {"SetControlProperty", 3, &TTestExtendedSet::Greeting},  // never reached
    }};
    AddRoutines<TTestExtendedSet>(kOwn);
  }

 private:
  // Takes one argument; with "you" on frmTest it returns "Hello you from frmTest".
  std::string Greeting(const std::string&, const TStringList& p) {
    return "Hello " + p[0] + " from " + Form()->Name();
  }
};

class UIInstructionProcessorTest : public ::testing::Test {
 protected:
  // dir_ is declared before tmp_ and so is built first, which tmp_ needs because it reads
  // dir_.Path().
  UIInstructionProcessorTest()
      : tmp_("TMPDIR", dir_.Path().c_str()),
        form_(std::make_unique<testui::TfrmTest>()),
        processor_(std::make_unique<TzuvUIInstructionProcessor>()) {}
  ~UIInstructionProcessorTest() override {
    processor_.reset();
    form_.reset();
  }

  // The class name that DefineFormInsInterface stored for the last form it was given.
  std::string FormTag() { return processor_->GetRunVariable("UIVAR_FormTagName"); }

  testsupport::TempDir dir_;
  testsupport::ScopedEnv tmp_;
  std::unique_ptr<testui::TfrmTest> form_;
  std::unique_ptr<TzuvUIInstructionProcessor> processor_;
};

TEST_F(UIInstructionProcessorTest, DefiningASetForAFormNamesTheFormClass) {
  processor_->DefineFormInsInterface(form_.get());
  EXPECT_EQ(FormTag(), "TfrmTest");
  ASSERT_EQ(processor_->InterfaceCount(), 1);
  auto& set = dynamic_cast<TUIInsInterface&>(processor_->Interface(0));
  EXPECT_EQ(set.Form(), form_.get());
  EXPECT_EQ(set.cpI(), &processor_->cpI());

  // A second form overwrites the variable with its own class name.
  tk::TForm plain;
  processor_->DefineFormInsInterface(&plain);
  EXPECT_EQ(FormTag(), "TForm");
}

TEST_F(UIInstructionProcessorTest, OnlyFormsSetTheFormClass) {
  processor_->SetRunVariable("UIVAR_FormTagName", "before");
  // A null pointer is no form, so the variable keeps its earlier value.
  processor_->DefineInsInterface(static_cast<void*>(nullptr),
                                 [](void*) -> std::unique_ptr<Tzuv_cpI_InstructionInterface> {
                                   return std::make_unique<TUIInsInterface>(nullptr);
                                 });
  EXPECT_EQ(FormTag(), "before");
  processor_->DefineInsInterface(static_cast<QObject*>(form_->tmrPoll),
                                 [](void*) -> std::unique_ptr<Tzuv_cpI_InstructionInterface> {
                                   return std::make_unique<TUIInsInterface>(nullptr);
                                 });
  EXPECT_EQ(FormTag(), "before");
  // Each call adds a set; index 1 belongs to the timer and keeps the pointer it was given.
  EXPECT_EQ(processor_->Interface(1).Data(), static_cast<void*>(form_->tmrPoll));

  // A form handed over as a Qt object is known; as a bare pointer it is not.
  processor_->DefineInsInterface(static_cast<QObject*>(form_.get()),
                                 [this](void* data) -> std::unique_ptr<Tzuv_cpI_InstructionInterface> {
                                   EXPECT_EQ(data, static_cast<void*>(form_.get()));
                                   return std::make_unique<TUIInsInterface>(form_.get());
                                 });
  EXPECT_EQ(FormTag(), "TfrmTest");
  processor_->SetRunVariable("UIVAR_FormTagName", "before");
  // The same form passed as a bare pointer leaves the variable alone, yet still adds a fourth set.
  processor_->DefineInsInterface(static_cast<void*>(form_.get()),
                                 [this](void*) -> std::unique_ptr<Tzuv_cpI_InstructionInterface> {
                                   return std::make_unique<TUIInsInterface>(form_.get());
                                 });
  EXPECT_EQ(FormTag(), "before");
  EXPECT_EQ(processor_->InterfaceCount(), 4);
}

TEST_F(UIInstructionProcessorTest, ADerivedSetKeepsTheUIRoutinesFirst) {
  // UIInterfaceClassOf selects the derived class as the set to build for the form.
  processor_->DefineFormInsInterface(form_.get(), UIInterfaceClassOf<TTestExtendedSet>());
  EXPECT_EQ(FormTag(), "TfrmTest");
  auto& set = dynamic_cast<TTestExtendedSet&>(processor_->Interface(0));
  // The 8 UI routines sit at indices 0 to 7, and the 2 own ones at 8 and 9.
  ASSERT_EQ(set.InstructionsBroker().Count(), 10);
  EXPECT_EQ(set.InstructionsBroker().Name(0), "SetControlProperty");
  EXPECT_EQ(set.InstructionsBroker().Name(7), "FormDesktopCenter");
  EXPECT_EQ(set.InstructionsBroker().Name(8), "Greeting");

  // The inner bracketed call runs first, and its result, "Hello you from frmTest", becomes the
  // third argument.
  processor_->Execute("[SetControlProperty(\"lblTitle\",\"Caption\",[Greeting(\"you\")])]");
  EXPECT_EQ(form_->lblTitle->Caption(), "Hello you from frmTest");
  // The Extended module calls Greeting with "world" and stores the result in the run variable
  // "extended".
  processor_->SetInstructionFile(kScript);
  processor_->SetInstructionPath("Modules/Extended");
  processor_->Process();
  EXPECT_EQ(processor_->GetRunVariable("extended"), "Hello world from frmTest");
}

TEST_F(UIInstructionProcessorTest, ScriptsDriveTheFormFromAnInstructionFile) {
  processor_->DefineFormInsInterface(form_.get());
  processor_->SetRunVariable("UIDefFilePath", kDataDir);
  // Setting the file already yields ValuesFileName and the instruction path, before anything is
  // processed.
  processor_->SetInstructionFile(kScript);
  EXPECT_EQ(processor_->GetRunVariable("ValuesFileName"), "ui_values.xml");
  EXPECT_EQ(processor_->InstructionPath(), "Modules/Show");

  form_->SetBounds(0, 0, 420, 320);
  // Quotes, brackets and braces in a run variable's value must reach the caption exactly as they
  // are.
  processor_->SetRunVariable("APPVAR_Caption", "Quote \"A\", [B] and {C}");
  processor_->Process();
  EXPECT_EQ(form_->Caption(), "Quote \"A\", [B] and {C}");
  EXPECT_EQ(form_->lblTitle->Caption(), "Choose a state");
  EXPECT_EQ(form_->pnlTop->Color(), 0x0000FF00);
  EXPECT_EQ(form_->pnlTop->Align(), tk::alTop);
  // alTop stretches the panel across the form's client width.
  EXPECT_EQ(form_->pnlTop->Width(), form_->ClientWidth());
  EXPECT_EQ(ShownItems(form_->cboState), (Texts{"Alabama", "Alaska", "Arizona"}));
  EXPECT_EQ(ShownItems(form_->cboPlain), (Texts{"Auto=A", "Home=H"}));
  EXPECT_EQ(ShownItems(form_->cboNone), (Texts{"Red=R"}));
  // Integer division: a 1920-wide work area and the 420-wide form give (1920 - 420) / 2 = 750.
  EXPECT_EQ(form_->Left(), (tk::Screen().WorkAreaWidth() - form_->Width()) / 2);
  EXPECT_EQ(processor_->GetRunVariable("shown"), "TfrmTest");

  form_->Show();
  const QImage shot = form_->Grab();
  EXPECT_TRUE(testui::ShowsSomething(shot));
  // The panel across the top shows its green.
  EXPECT_EQ(shot.pixelColor(form_->pnlTop->Width() - 5, 5).green(), 255);
}

TEST_F(UIInstructionProcessorTest, APropertySetBeforeAnErrorStaysSet) {
  // Process stops at the failing statement: the caption set before it remains, and the run
  // variable "after" is still empty.
  processor_->DefineFormInsInterface(form_.get());
  processor_->SetInstructionFile(kScript);
  processor_->SetInstructionPath("Modules/Failing");
  // The message names the refused value, the control.property pair and the routine that refused
  // it.
  EXPECT_EQ(ErrorMessageOf([&] { processor_->Process(); }),
            "Invalid data (12a) for lblTitle.Width in TUIInsInterface.DoSetControlProp");
  EXPECT_EQ(form_->lblTitle->Caption(), "before the error");
  EXPECT_EQ(processor_->GetRunVariable("after"), "");
}

TEST_F(UIInstructionProcessorTest, DestructionFreesTheFormSetsBeforeTheEngine) {
  std::vector<std::string> trace;
  processor_->OnLogMessage = [&trace](const std::string& msg) { trace.push_back(msg); };
  // Two sets for one form are kept side by side, and they are freed in the order they were
  // defined.
  processor_->DefineFormInsInterface(form_.get());
  processor_->DefineFormInsInterface(form_.get(), UIInterfaceClassOf<TTestExtendedSet>());
  // Reset here, ahead of the fixture's destructor, so that trace, a local the log handler writes
  // to, still exists while the processor logs its destruction.
  processor_.reset();
  EXPECT_EQ(trace, (Texts{"TzuvInstructionProcessor.Destroy", "Free 2 cpI interfaces",
                          "Free interface TUIInsInterface", "Free interface TTestExtendedSet",
                          "Free interfaces list", "free cpI object",
                          "TzuvInstructionProcessor inherited destroy"}));
}

}  // namespace
}  // namespace zuv
