/*
 * Checks the eight routines a UI instruction set offers, called as script statements against the
 * test form. The fixture defines one set for the form. Call builds a statement with CallStatement
 * and has the processor's cpI resolve it, and CallError, SetProp and UseValuesFile wrap the common
 * calls. The tests cover setting properties from text and the errors that name the value and its
 * target, as well as argument counts. They also cover where the selection values file and path
 * come from, loading lists by Tag or ID, centring the form on the desktop or in an MDI main form,
 * and a form destroyed before its set.
 */
#include "engine/ui/ui_routines.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/support/engine_fixture.h"
#include "engine/ui/ui_instruction_processor.h"
#include "engine/ui/ui_populator.h"
#include "platform/format_settings.h"
#include "support/temp_dir.h"
#include "support/test_form.h"
#include "toolkit/application.h"
#include "toolkit/screen.h"

namespace zuv {
namespace {

using testui::Entries;
using testui::ShownItems;
using Texts = std::vector<std::string>;

const std::string kRoutinesData = ZUV_TEST_DATA_DIR;

// A statement that calls the routine with literal arguments, every double quote doubled.
std::string CallStatement(const std::string& routine, const Texts& args) {
  // Example: routine R with the arguments a"b and c gives [R("a""b","c")], and no arguments give
  // [R()].
  std::string statement = "[" + routine + "(";
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) statement += ",";
    statement += '"';
    // Doubling a quote keeps it from ending the literal.
    for (char c : args[i]) statement += c == '"' ? std::string("\"\"") : std::string(1, c);
    statement += '"';
  }
  return statement + ")]";
}

class UIRoutinesTest : public ::testing::Test {
 protected:
  UIRoutinesTest()
      : tmp_("TMPDIR", dir_.Path().c_str()),
        form_(std::make_unique<testui::TfrmTest>()),
        processor_(std::make_unique<TzuvUIInstructionProcessor>()) {
    processor_->DefineFormInsInterface(form_.get());
  }
  ~UIRoutinesTest() override {
    processor_.reset();
    form_.reset();
  }

  // static_cast is enough because the fixture defines exactly one set, a TUIInsInterface, at index
  // 0.
  TUIInsInterface& Set() { return static_cast<TUIInsInterface&>(processor_->Interface(0)); }
  std::string Call(const std::string& routine, const Texts& args) {
    // Returns what the routine returns; a failing routine surfaces as an exception, which
    // CallError turns into its message.
    return processor_->cpI().ResolveStatement(CallStatement(routine, args));
  }
  std::string CallError(const std::string& routine, const Texts& args) {
    // Gives "(no error)" when the call returns normally, and otherwise the exception's message.
    return ErrorMessageOf([&] { Call(routine, args); });
  }
  std::string SetProp(const std::string& control, const std::string& prop, const std::string& value) {
    return CallError("SetControlProperty", {control, prop, value});
  }
  // The folder goes straight into a run variable, while the file name and path go through the
  // routines, which store them in ValuesFileName and ValuesPath.
  void UseValuesFile() {
    processor_->SetRunVariable("UIDefFilePath", kRoutinesData);
    Call("SetSelectionValuesFileName", {"ui_values.xml"});
    Call("SetSelectionValuesPath", {"Forms/Values"});
  }

  testsupport::TempDir dir_;
  testsupport::ScopedEnv tmp_;
  std::unique_ptr<testui::TfrmTest> form_;
  std::unique_ptr<TzuvUIInstructionProcessor> processor_;
};

TEST_F(UIRoutinesTest, TheEightRoutinesInTheirOrder) {
  const TInstructionsBroker& broker = Set().InstructionsBroker();
  const Texts expected = {"SetControlProperty",      "SetSelectionValuesFileName",
                          "SetSelectionValuesPath",  "PopulateSelectionValues",
                          "LoadComponentValues",     "RunFormSpecificIns",
                          "InstructionsToControl",   "FormDesktopCenter"};
  // The order counts: a derived set appends its own routines after index 7.
  ASSERT_EQ(broker.Count(), 8);
  for (int i = 0; i < broker.Count(); ++i) EXPECT_EQ(broker.Name(i), expected[i]);
  EXPECT_EQ(Set().Form(), form_.get());
  EXPECT_EQ(Set().Data(), static_cast<void*>(form_.get()));
  // No populator exists until a routine that loads values needs one.
  EXPECT_EQ(Set().Populator(), nullptr);
}

TEST_F(UIRoutinesTest, PropertiesOfEveryKindAreSetFromText) {
  struct Case {
    const char* control;
    const char* property;
    const char* value;
    std::function<bool()> holds;
  };
  testui::TfrmTest& f = *form_;
  // Property names match in any case, and a leading $ marks hexadecimal, so $10 is 16. An Anchors
  // number is a bit set: 5 is bits 0 and 2, akLeft and akRight, and $F sets all four. Booleans
  // take false or true in any case, or 0 or 1. An enum takes its name in any case, its ordinal (3
  // is alLeft), or a boolean word read as ordinal 0 or 1. Strings arrive verbatim, quotes and
  // brackets included, and a control name in any case can also name the form itself.
  const std::vector<Case> cases = {
      {"lblTitle", "Width", "120", [&] { return f.lblTitle->Width() == 120; }},
      {"lblTitle", "left", "$10", [&] { return f.lblTitle->Left() == 16; }},
      {"lblTitle", "Top", "-3", [&] { return f.lblTitle->Top() == -3; }},
      {"pnlTop", "Color", "$FF", [&] { return f.pnlTop->Color() == 255; }},
      {"pnlTop", "Tag", "-32", [&] { return f.pnlTop->Tag() == -32; }},
      {"pnlTop", "Anchors", "5", [&] { return f.pnlTop->Anchors() == (tk::TAnchors(tk::akLeft) | tk::akRight); }},
      {"pnlTop", "Anchors", "$F", [&] { return f.pnlTop->Anchors() == (tk::TAnchors(tk::akLeft) | tk::akTop | tk::akRight | tk::akBottom); }},
      {"lblTitle", "Visible", "false", [&] { return !f.lblTitle->Visible(); }},
      {"lblTitle", "Visible", "TRUE", [&] { return f.lblTitle->Visible(); }},
      {"lblTitle", "Visible", "0", [&] { return !f.lblTitle->Visible(); }},
      {"lblTitle", "Visible", "1", [&] { return f.lblTitle->Visible(); }},
      {"pnlTop", "Align", "alClient", [&] { return f.pnlTop->Align() == tk::alClient; }},
      {"pnlTop", "Align", "ALBOTTOM", [&] { return f.pnlTop->Align() == tk::alBottom; }},
      {"pnlTop", "Align", "3", [&] { return f.pnlTop->Align() == tk::alLeft; }},
      {"pnlTop", "Align", "true", [&] { return f.pnlTop->Align() == tk::alTop; }},  // ordinal 1
      {"pnlTop", "Align", "False", [&] { return f.pnlTop->Align() == tk::alNone; }},
      {"pnlTop", "BevelOuter", "bvLowered", [&] { return f.pnlTop->BevelOuter() == tk::bvLowered; }},
      {"gauge", "Ratio", "2.5", [&] { return f.gauge->Ratio() == 2.5; }},
      {"gauge", "Ratio", "-1", [&] { return f.gauge->Ratio() == -1.0; }},
      {"lblTitle", "Caption", "Say \"hi\", [friend] {x}", [&] { return f.lblTitle->Caption() == "Say \"hi\", [friend] {x}"; }},
      {"lblTitle", "Caption", "", [&] { return f.lblTitle->Caption().empty(); }},
      {"lblTitle", "Hint", "Grüße", [&] { return f.lblTitle->Hint() == "Grüße"; }},
      {"cboPlain", "Text", "typed", [&] { return f.cboPlain->Text() == "typed"; }},
      {"FRMTEST", "Caption", "The form itself", [&] { return f.Caption() == "The form itself"; }},
      {"frmTest", "Position", "poDesktopCenter", [&] { return f.Position() == tk::poDesktopCenter; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.control) + "." + c.property + " = " + c.value);
    // Each setting must succeed and then show in the control; the rows run in order, so a row sees
    // the effects of the rows before it.
    EXPECT_EQ(SetProp(c.control, c.property, c.value), "(no error)");
    EXPECT_TRUE(c.holds());
  }
}

TEST_F(UIRoutinesTest, PropertyErrorsNameValueControlAndProperty) {
  struct Case {
    const char* control;
    const char* property;
    const char* value;
    std::string error;
  };
  // The message for text the property's type refuses, naming the value and the control.property
  // pair.
  const auto invalid = [](const std::string& value, const std::string& target) {
    return "Invalid data (" + value + ") for " + target + " in TUIInsInterface.DoSetControlProp";
  };
  // The message for a property whose type has no conversion from text.
  const auto unsupported = [](const std::string& target) {
    return "Unsupported property type (" + target + ") in TUIInsInterface.DoSetControlProp";
  };
  // Integers pass the text check only as an optional sign with digits, or as $ with hex digits, so
  // a leading space, a decimal point or 0x is refused as invalid data. A bare $ or -, $XYZ and
  // 99999999999 get the integer conversion's own message instead. Unknown enum names, and
  // character, 64-bit, variant, method, object and list properties, each have a message of their
  // own.
  const std::vector<Case> cases = {
      {"lblTitle", "Width", "12a", invalid("12a", "lblTitle.Width")},
      {"lblTitle", "width", "", invalid("", "lblTitle.width")},
      {"lblTitle", "Width", " 12", invalid(" 12", "lblTitle.Width")},
      {"lblTitle", "Width", "1.5", invalid("1.5", "lblTitle.Width")},
      {"pnlTop", "Tag", "0x20", invalid("0x20", "pnlTop.Tag")},  // hexadecimal only after $
      {"pnlTop", "Color", "clRed", invalid("clRed", "pnlTop.Color")},
      {"pnlTop", "Anchors", "akLeft", invalid("akLeft", "pnlTop.Anchors")},
      {"gauge", "Ratio", "1,5", invalid("1,5", "gauge.Ratio")},
      {"gauge", "Ratio", "abc", invalid("abc", "gauge.Ratio")},
      {"lblTitle", "Width", "$", "'$' is not a valid integer value"},
      {"lblTitle", "Width", "-", "'-' is not a valid integer value"},
      {"lblTitle", "Width", "$XYZ", "'$XYZ' is not a valid integer value"},
      {"lblTitle", "Width", "99999999999", "'99999999999' is not a valid integer value"},
      {"gauge", "Ratio", ".", "'.' is not a valid floating point value"},
      {"pnlTop", "Align", "alNowhere", "Invalid property element: alNowhere"},
      {"lblTitle", "Font", "Arial", unsupported("lblTitle.Font")},
      {"gauge", "Mark", "x", unsupported("gauge.Mark")},
      {"gauge", "Big", "1", unsupported("gauge.Big")},
      {"gauge", "Anything", "1", unsupported("gauge.Anything")},
      {"gauge", "OnPing", "1", unsupported("gauge.OnPing")},
      {"gauge", "Lines", "a", unsupported("gauge.Lines")},
      {"lblTitle", "NoSuch", "1", "Property NoSuch does not exist"},
      {"pnlTop", "Items", "1", "Property Items does not exist"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.control) + "." + c.property + " = " + c.value);
    EXPECT_EQ(SetProp(c.control, c.property, c.value), c.error);
  }
  // Values the property's type cannot take are refused by the property layer.
  EXPECT_NE(SetProp("pnlTop", "Align", "42"), "(no error)");
  EXPECT_NE(SetProp("pnlTop", "Anchors", "$100"), "(no error)");
  EXPECT_NE(SetProp("gauge", "Fixed", "1"), "(no error)");
  EXPECT_EQ(form_->gauge->Fixed(), 7);
}

TEST_F(UIRoutinesTest, FloatsFollowTheProcessDecimalSeparator) {
  // The default format settings apply to the whole process, so the originals are saved and put
  // back straight after the three calls, before any check runs.
  const platform::FormatSettings saved = platform::DefaultFormatSettings();
  platform::FormatSettings comma = saved;
  comma.decimalSeparator = ',';
  platform::SetDefaultFormatSettings(comma);
  // With ',' as the separator, 2.5 passes the text check but fails conversion, 2,5 fails the text
  // check, and only the whole number 3 is set.
  const std::string dotted = SetProp("gauge", "Ratio", "2.5");
  const std::string commaText = SetProp("gauge", "Ratio", "2,5");
  const std::string whole = SetProp("gauge", "Ratio", "3");
  platform::SetDefaultFormatSettings(saved);
  EXPECT_EQ(dotted, "'2.5' is not a valid floating point value");
  EXPECT_EQ(commaText,
            "Invalid data (2,5) for gauge.Ratio in TUIInsInterface.DoSetControlProp");
  EXPECT_EQ(whole, "(no error)");
  EXPECT_EQ(form_->gauge->Ratio(), 3.0);
}

TEST_F(UIRoutinesTest, NamesThatFindNoControlAreIgnored) {
  // An unknown control name does nothing and raises nothing.
  EXPECT_EQ(SetProp("noSuchControl", "Caption", "x"), "(no error)");
  EXPECT_EQ(SetProp("tmrPoll", "Enabled", "nonsense"), "(no error)");  // a component, no control
  // The timer keeps Enabled false, so the value was never applied.
  EXPECT_FALSE(form_->tmrPoll->Enabled());
  EXPECT_EQ(SetProp("", "Caption", "x"), "(no error)");

  // A form that owns nothing cannot be reached by its own name either.
  tk::TForm bare;
  bare.SetName("frmBare");
  bare.SetCaption("unchanged");
  // A processor of its own, so the fixture's set for the test form plays no part.
  TzuvUIInstructionProcessor processor;
  processor.DefineFormInsInterface(&bare);
  processor.Execute(CallStatement("SetControlProperty", {"frmBare", "Caption", "changed"}));
  EXPECT_EQ(bare.Caption(), "unchanged");
}

TEST_F(UIRoutinesTest, ArgumentCountsAreChecked) {
  // Routine names match in any case; the message gives the routine, the counts found and expected,
  // and each argument followed by CR LF.
  EXPECT_EQ(CallError("setcontrolproperty", {"a", "b"}),
            "SetControlProperty: 2 items found but 3 expected.\r\na\r\nb\r\n");
  // RunFormSpecificIns takes exactly one argument and returns an empty string.
  EXPECT_EQ(CallError("RunFormSpecificIns", {"x"}), "(no error)");
  EXPECT_EQ(Call("RunFormSpecificIns", {"x"}), "");
  EXPECT_EQ(CallError("RunFormSpecificIns", {"x", "y"}),
            "RunFormSpecificIns: 2 items found but 1 expected.\r\nx\r\ny\r\n");
  EXPECT_EQ(CallError("InstructionsToControl", {"a", "b"}), "(no error)");
  EXPECT_EQ(CallError("instructionstocontrol", {"a"}),
            "instructionstocontrol: 1 items found but 2 expected.\r\na\r\n");
  // FormDesktopCenter takes no arguments at all.
  EXPECT_EQ(CallError("FormDesktopCenter", {"x"}),
            "FormDesktopCenter: 1 items found but 0 expected.\r\nx\r\n");
  EXPECT_EQ(CallError("SetSelectionValuesPath", {}),
            "SetSelectionValuesPath: 0 items found but 1 expected.\r\n");
  EXPECT_EQ(CallError("LoadComponentValues", {"a", "b"}),
            "LoadComponentValues: 2 items found but 3 expected.\r\na\r\nb\r\n");
  EXPECT_EQ(CallError("PopulateSelectionValues", {"a"}),
            "PopulateSelectionValues: 1 items found but 2 expected.\r\na\r\n");
  // Calls refused for their argument count create no populator.
  EXPECT_EQ(Set().Populator(), nullptr);
}

TEST_F(UIRoutinesTest, ASetOutsideAnEngineStillChecksItsCounts) {
  // A set built directly and never added to a processor.
  TUIInsInterface set(form_.get());
  std::string value = "NOTSET";
  const auto run = [&](const std::string& name, TStringList params) {
    return ErrorMessageOf([&] { set.ExecuteRoutine(name, params, value); });
  };
  EXPECT_EQ(run("SetControlProperty", {"lblTitle"}),
            "SetControlProperty: 1 items found but 3 expected.\r\nlblTitle\r\n");
  // Counts are checked first; a routine that needs the engine's run variables then fails with this
  // message, while SetControlProperty works on the form alone.
  EXPECT_EQ(run("SetSelectionValuesPath", {"x"}), "TUIInsInterface has not been added to an engine");
  EXPECT_EQ(run("SetControlProperty", {"lblTitle", "Caption", "direct"}), "(no error)");
  EXPECT_EQ(form_->lblTitle->Caption(), "direct");
}

TEST_F(UIRoutinesTest, SelectionValuesComeFromTheRunVariablesOnce) {
  UseValuesFile();
  EXPECT_EQ(processor_->GetRunVariable("ValuesFileName"), "ui_values.xml");
  EXPECT_EQ(processor_->GetRunVariable("ValuesPath"), "Forms/Values");
  // With both arguments empty, the first load builds the populator from the run variables, joining
  // UIDefFilePath to ValuesFileName and using ValuesPath.
  Call("PopulateSelectionValues", {"", ""});
  ASSERT_NE(Set().Populator(), nullptr);
  EXPECT_EQ(Set().Populator()->LoaderDefinitionFile(), kRoutinesData + "/ui_values.xml");
  EXPECT_EQ(ShownItems(form_->cboState), (Texts{"Alabama", "Alaska", "Arizona"}));
  EXPECT_EQ(Entries(form_->cboPlain->Items()), (Texts{"Auto=A#0", "Home=H#0"}));

  // The populator exists: the run variables no longer move it.
  Call("SetSelectionValuesFileName", {"ui_values_other.xml"});
  Call("SetSelectionValuesPath", {"Forms/OtherValues"});
  EXPECT_EQ(processor_->GetRunVariable("ValuesFileName"), "ui_values_other.xml");
  form_->cboState->Items()->Clear();
  Call("PopulateSelectionValues", {"", ""});
  EXPECT_EQ(ShownItems(form_->cboState), (Texts{"Alabama", "Alaska", "Arizona"}));

  // Named in the call, a file is used as given (not joined to the folder).
  form_->cboState->Items()->Clear();
  // A file named in the call replaces the populator's file, and an empty path argument keeps
  // Forms/Values.
  Call("PopulateSelectionValues", {kRoutinesData + "/ui_values_other.xml", ""});
  EXPECT_EQ(Entries(form_->cboState->Items()), (Texts{"From the second file#42"}));
  form_->cboState->Items()->Clear();
  // With both given, the load goes back to the first file but reads its Forms/OtherValues part,
  // giving the single entry numbered 9.
  Call("PopulateSelectionValues", {kRoutinesData + "/ui_values.xml", "Forms/OtherValues"});
  EXPECT_EQ(Entries(form_->cboState->Items()), (Texts{"Other file part#9"}));
}

TEST_F(UIRoutinesTest, TheFolderGetsItsSeparator) {
  struct Case {
    const char* folder;
    const char* file;
    const char* expected;
  };
  // The separator added is a slash after /data and a backslash after C:\Data; a folder that
  // already ends in one gets none added, and an empty folder leaves the file name alone.
  const std::vector<Case> cases = {
      {"", "values.xml", "values.xml"},
      {"/data", "values.xml", "/data/values.xml"},
      {"/data/", "values.xml", "/data/values.xml"},
      {"C:\\Data", "values.xml", "C:\\Data\\values.xml"},
      {"C:\\Data\\", "values.xml", "C:\\Data\\values.xml"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    // A fresh processor and a plain form for each case, so each case builds its populator anew
    // from these run variables.
    TzuvUIInstructionProcessor processor;
    tk::TForm form;
    processor.DefineFormInsInterface(&form);
    processor.SetRunVariable("UIDefFilePath", c.folder);
    processor.SetRunVariable("ValuesFileName", c.file);
    processor.SetRunVariable("ValuesPath", "Forms/Values");
    // No control is named nobody, yet the call still creates the populator, which is all this test
    // needs.
    processor.Execute("[LoadComponentValues(\"nobody\",\"\",\"\")]");
    auto& set = static_cast<TUIInsInterface&>(processor.Interface(0));
    ASSERT_NE(set.Populator(), nullptr);
    EXPECT_EQ(set.Populator()->LoaderDefinitionFile(), c.expected);
  }
}

TEST_F(UIRoutinesTest, LoadComponentValuesByTagOrId) {
  UseValuesFile();
  // ID 7 picks the list holding Red=R, regardless of cboNone's Tag 0.
  Call("LoadComponentValues", {"cboNone", "Items", "7"});
  EXPECT_EQ(ShownItems(form_->cboNone), (Texts{"Red=R"}));
  // Without an ID the Tag and Items are used, whatever property is named.
  Call("LoadComponentValues", {"cboPlain", "Lines", ""});
  EXPECT_EQ(ShownItems(form_->cboPlain), (Texts{"Auto=A", "Home=H"}));
  Call("LoadComponentValues", {"gauge", "lines", "1000"});
  EXPECT_EQ(Entries(form_->gauge->Lines()), (Texts{"Alabama#1", "Alaska#2", "Arizona#0"}));
  // An explicit -1 is used as an ID, although a form-wide load skips negative Tags.
  Call("LoadComponentValues", {"cboMinus", "", "-1"});
  EXPECT_EQ(ShownItems(form_->cboMinus), (Texts{"Negative tag=N"}));

  // An ID that is not a whole number is reported with the control's name, while a bare - fails at
  // the integer conversion instead.
  EXPECT_EQ(CallError("LoadComponentValues", {"cboNone", "Items", "x1"}),
            "Invalid number id (x1) for cboNone in TUIInsInterface.DoLoadComponentValues");
  EXPECT_EQ(CallError("LoadComponentValues", {"cboNone", "Items", "-"}),
            "'-' is not a valid integer value");
  // An empty property name means Items, which the gauge lacks.
  EXPECT_EQ(CallError("LoadComponentValues", {"gauge", "", ""}), "Property Items does not exist");
  // A name that finds no control stops before the ID is looked at.
  EXPECT_EQ(CallError("LoadComponentValues", {"nobody", "Items", "x1"}), "(no error)");
  // The timer is no control, so nothing is looked up and nothing fails.
  EXPECT_EQ(CallError("LoadComponentValues", {"tmrPoll", "Items", "7"}), "(no error)");
}

TEST_F(UIRoutinesTest, WithoutAValuesPathLoadingFails) {
  processor_->SetRunVariable("UIDefFilePath", kRoutinesData);
  processor_->SetRunVariable("ValuesFileName", "ui_values.xml");
  // With the file and folder set but no ValuesPath, the load fails inside the populator.
  EXPECT_EQ(CallError("LoadComponentValues", {"cboNone", "Items", "7"}),
            "ValuesPath not specified on GetValues");
  // The populator stays; a path named later takes effect.
  EXPECT_EQ(CallError("PopulateSelectionValues", {"", "Forms/Values"}), "(no error)");
  EXPECT_EQ(form_->cboState->Items()->Count(), 3);
}

class FormDesktopCenterTest : public UIRoutinesTest {
 protected:
  // Clears the application's main form, which AnMdiChildCentresInTheMainForm sets to a form that
  // lives only inside that test's body.
  ~FormDesktopCenterTest() override { tk::Application().SetMainForm(nullptr); }

  tk::TRect Bounds() const { return form_->BoundsRect(); }
  int WorkWidth() const { return tk::Screen().WorkAreaWidth(); }
  int WorkHeight() const { return tk::Screen().WorkAreaHeight(); }
};

TEST_F(FormDesktopCenterTest, CentresInTheWorkArea) {
  form_->SetBounds(5, 5, 301, 201);
  const int width = form_->Width(), height = form_->Height();
  Call("FormDesktopCenter", {});
  // Integer division: a 1920-wide work area and a 301-wide form give (1920 - 301) / 2 = 809, and
  // the form keeps its size.
  EXPECT_EQ(Bounds().Left, (WorkWidth() - width) / 2);
  EXPECT_EQ(Bounds().Top, (WorkHeight() - height) / 2);
  EXPECT_EQ(form_->Width(), width);
  EXPECT_EQ(form_->Height(), height);
}

TEST_F(FormDesktopCenterTest, ShrinksAFormLargerThanTheWorkArea) {
  // The form is 120 pixels wider and 80 pixels taller than the work area.
  form_->SetBounds(50, 60, WorkWidth() + 120, WorkHeight() + 80);
  Call("FormDesktopCenter", {});
  // The form is moved to 0,0 and cut down to exactly the work area.
  EXPECT_EQ(Bounds(), (tk::TRect{0, 0, WorkWidth(), WorkHeight()}));
  form_->Show();
  EXPECT_TRUE(testui::ShowsSomething(form_->Grab()));
}

TEST_F(FormDesktopCenterTest, AnMdiChildCentresInTheMainForm) {
  tk::TForm mainForm;
  mainForm.SetBounds(0, 0, 600, 500);
  const int clientWidth = mainForm.ClientWidth(), clientHeight = mainForm.ClientHeight();
  // As an MDI child, the form is centred in the main form's client area once a main form is set.
  form_->SetFormStyle(tk::fsMDIChild);
  form_->SetBounds(0, 0, 200, 100);
  const int width = form_->Width(), height = form_->Height();

  // No main form: placed as any other form.
  Call("FormDesktopCenter", {});
  EXPECT_EQ(Bounds().Left, (WorkWidth() - width) / 2);

  tk::Application().SetMainForm(&mainForm);
  Call("FormDesktopCenter", {});
  // For example, a 600-wide client area and a 200-wide form give (600 - 200) / 2 = 200.
  EXPECT_EQ(Bounds().Left, (clientWidth - width) / 2);
  EXPECT_EQ(Bounds().Top, (clientHeight - height) / 2);

  // Larger than the main form's client area: at its top left corner.
  form_->SetBounds(0, 0, clientWidth + 40, clientHeight + 40);
  const int largeWidth = form_->Width(), largeHeight = form_->Height();
  Call("FormDesktopCenter", {});
  // Too large for the client area: the form is placed at 0,0 and keeps its size, unlike the
  // work-area case, which shrinks it.
  EXPECT_EQ(Bounds(), (tk::TRect{0, 0, largeWidth, largeHeight}));
}

TEST_F(UIRoutinesTest, AFormDestroyedFirstLeavesNothingToActOn) {
  UseValuesFile();
  form_.reset();
  // Once the form is destroyed, the set's Form() reports null.
  EXPECT_EQ(Set().Form(), nullptr);
  // With no form, setting a property, loading values and centring each finish without an effect or
  // an error.
  EXPECT_EQ(CallError("SetControlProperty", {"lblTitle", "Caption", "x"}), "(no error)");
  EXPECT_EQ(CallError("PopulateSelectionValues", {"", ""}), "(no error)");
  EXPECT_EQ(CallError("FormDesktopCenter", {}), "(no error)");
}

}  // namespace
}  // namespace zuv
