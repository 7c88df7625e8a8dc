/*
 * Implements the script routines of a form-bound set: eight routines are registered by name, and
 * each checks its argument count and then acts on the form held in a QPointer. Controls are found
 * by name among the components the form owns. Property values are converted from text according to
 * the property's kind. Selection lists go through a populator made on first use from engine run
 * variables, so the set must have been added to an engine before those routines run.
 */
#include "engine/ui/ui_routines.h"

#include <fmt/format.h>

#include <array>

#include "engine/instruction_processor.h"
#include "engine/ui/ui_populator.h"
#include "foundation/str_utils.h"
#include "platform/convert.h"
#include "platform/utf8.h"
#include "toolkit/application.h"
#include "toolkit/control.h"
#include "toolkit/form.h"
#include "toolkit/published_properties.h"
#include "toolkit/screen.h"

namespace zuv {

namespace {

bool IsBooleanText(std::string_view text) {
  return platform::utf8::SameTextAscii(text, "TRUE") || platform::utf8::SameTextAscii(text, "FALSE");
}

[[noreturn]] void InvalidData(const std::string& value, const tk::TControl* control,
                              const std::string& propertyName) {
  throw platform::Exception(fmt::format(
      "Invalid data ({}) for {}.{} in TUIInsInterface.DoSetControlProp", value,
      control->Name(), propertyName));
}

}  // namespace

TUIInsInterface::TUIInsInterface(tk::TForm* form) : FForm(form) {
  // Inside the constructor this call runs TUIInsInterface::PopulateLists even for a derived set,
  // whose override is not active yet.
  PopulateLists();
  SetData(form);
}

TUIInsInterface::~TUIInsInterface() { FPopulator.reset(); }

// QPointer gives null once the form is destroyed, and the routines that act on the form then
// return without acting.
tk::TForm* TUIInsInterface::Form() const { return FForm.data(); }

void TUIInsInterface::PopulateLists() {
  static constexpr std::array<TRoutineDef<Self>, 8> kRoutines{{
      {"SetControlProperty", kAnyParamCount, &Self::SetControlProperty},
      {"SetSelectionValuesFileName", kAnyParamCount, &Self::SetSelectionValuesFileName},
      {"SetSelectionValuesPath", kAnyParamCount, &Self::SetSelectionValuesPath},
      {"PopulateSelectionValues", kAnyParamCount, &Self::PopulateSelectionValues},
      {"LoadComponentValues", kAnyParamCount, &Self::LoadComponentValues},
      {"RunFormSpecificIns", kAnyParamCount, &Self::RunFormSpecificIns},
      {"InstructionsToControl", kAnyParamCount, &Self::InstructionsToControl},
      {"FormDesktopCenter", kAnyParamCount, &Self::FormDesktopCenterRoutine},
  }};
  // Clearing first keeps a repeated call from listing the routines twice.
  ClearRoutines();
  AddRoutines<Self>(kRoutines);
}

// --- Helpers

void TUIInsInterface::CheckParamCount(const std::string& name, int expected,
                                      const TStringList& params) {
  DoRoutineValidate(name, expected, params);
  // Outside an engine nobody checks: the routines still never read past the arguments.
  if (static_cast<int>(params.size()) != expected) ValidParamCount(name, expected, params);
}

std::string TUIInsInterface::GetRunVariable(const std::string& name) {
  if (!cpI()) throw platform::Exception("TUIInsInterface has not been added to an engine");
  return GetEngineRunVariable(*cpI(), name);
}

void TUIInsInterface::SetRunVariable(const std::string& name, const std::string& value) {
  if (!cpI()) throw platform::Exception("TUIInsInterface has not been added to an engine");
  SetEngineRunVariable(*cpI(), name, value);
}

TzuvUIPopulator& TUIInsInterface::CheckPopulator(const std::string& definitionFile,
                                                 const std::string& valuesPath) {
  // The run variables are read only here, on first use; later SetSelectionValuesFileName or
  // SetSelectionValuesPath calls change the variables but not a populator that already exists,
  // which changes only through the two arguments below.
  if (!FPopulator) {
    std::string folder = GetRunVariable("UIDefFilePath");
    const std::string fileName = GetRunVariable("ValuesFileName");
    const std::string path = GetRunVariable("ValuesPath");
    AddTrailingBackslash(folder);
    // The definition file is the folder joined directly with the file name, so the folder must end
    // in its separator.
    FPopulator = std::make_unique<TzuvUIPopulator>(folder + fileName, path);
  }
  if (!definitionFile.empty()) FPopulator->SetDefinitionName(definitionFile);
  if (!valuesPath.empty()) FPopulator->SetValuesPath(valuesPath);
  return *FPopulator;
}

tk::TControl* TUIInsInterface::FindFormControl(const std::string& name) const {
  tk::TForm* form = Form();
  if (!form) return nullptr;
  for (int i = 0; i < form->ComponentCount(); ++i) {
    // A name equal to the form's returns the form, cast to TControl, on the first pass; the loop
    // body runs only when the form owns at least one component.
    tk::TComponent* candidate =
        tk::SameName(form->Name(), name) ? static_cast<tk::TComponent*>(form) : form->Components(i);
    // A matching component that is no TControl gives null at once; later components are not
    // examined.
    if (tk::SameName(candidate->Name(), name)) return qobject_cast<tk::TControl*>(candidate);
  }
  return nullptr;
}

void TUIInsInterface::DoSetControlProp(tk::TControl* control, const std::string& propertyName,
                                       const std::string& value) {
  const QMetaProperty property = tk::GetPropInfo(control, propertyName);
  switch (tk::PropertyKind(property)) {
    case tk::tkInteger:
    case tk::tkSet:
      // Accepts integer text or text starting with "$" (for example "$FF"); empty or other text
      // raises the invalid-data error.
      if (value.empty() || !(IsIntegerText(value) || value.front() == '$'))
        InvalidData(value, control, propertyName);
      tk::SetOrdProp(control, propertyName, StrToIntOrZero(value));
      return;
    case tk::tkEnumeration:
      // "true" or "false" in any ASCII case set the ordinal to 1 or 0, integer text sets the
      // ordinal directly, and any other text is looked up as a member name.
      if (IsBooleanText(value))
        tk::SetOrdProp(control, propertyName, platform::utf8::SameTextAscii(value, "TRUE") ? 1 : 0);
      else if (IsIntegerText(value))
        tk::SetOrdProp(control, propertyName, StrToIntOrZero(value));
      else
        tk::SetEnumProp(control, propertyName, value);
      return;
    case tk::tkFloat:
      // Non-numeric text raises the invalid-data error before StrToFloat sees it.
      if (!IsNumberText(value)) InvalidData(value, control, propertyName);
      tk::SetFloatProp(control, propertyName, platform::StrToFloat(value));
      return;
    case tk::tkString:
    case tk::tkLString:
    case tk::tkWString:
    case tk::tkUString:
      tk::SetStrProp(control, propertyName, value);
      return;
    default:
      throw platform::Exception(
          fmt::format("Unsupported property type ({}.{}) in TUIInsInterface.DoSetControlProp",
                      control->Name(), propertyName));
  }
}

void TUIInsInterface::DoLoadComponentValues(const std::string& controlName,
                                            const std::string& propertyName,
                                            const std::string& valuesID) {
  // The populator is made before the control is looked up, so a first call with an unknown name
  // still creates it.
  TzuvUIPopulator& populator = CheckPopulator("", "");
  tk::TControl* control = FindFormControl(controlName);
  if (!control) return;
  // An empty ID loads the list of the control's Tag into Items and ignores propertyName.
  if (valuesID.empty()) {
    populator.LoadComponentValues(control);
    return;
  }
  if (!IsIntegerText(valuesID))
    throw platform::Exception(fmt::format(
        "Invalid number id ({}) for {} in TUIInsInterface.DoLoadComponentValues", valuesID,
        controlName));
  populator.LoadComponentValues(control, propertyName, StrToIntOrZero(valuesID));
}

void TUIInsInterface::FormDesktopCenter() {
  tk::TForm* form = Form();
  if (!form) return;
  const tk::TScreen& screen = tk::Screen();
  const int workWidth = screen.WorkAreaWidth();
  const int workHeight = screen.WorkAreaHeight();
  int width = form->Width();
  int height = form->Height();
  // The size is cut to the work area even for an MDI child, which is then centred in its main
  // form's client area.
  if (workWidth < width) width = workWidth;
  if (workHeight < height) height = workHeight;

  int left = 0, top = 0;
  tk::TForm* mainForm = tk::Application().MainForm();
  if (form->FormStyle() == tk::fsMDIChild && mainForm && mainForm != form) {
    left = (mainForm->ClientWidth() - width) / 2;
    top = (mainForm->ClientHeight() - height) / 2;
  } else {
    // Work area 1920x1040 and form 800x600 give left (1920-800)/2 = 560 and top (1040-600)/2 =
    // 220; a form 2000 wide is first cut to 1920 and lands at left 0.
    left = (workWidth - width) / 2;
    top = (workHeight - height) / 2;
  }
  // An MDI child wider than its main form's client area gets a negative offset, e.g. client width
  // 600 and width 800 give -100, which becomes 0.
  if (left < 0) left = 0;
  if (top < 0) top = 0;
  form->SetBounds(left, top, width, height);
}

// --- Routines

std::string TUIInsInterface::SetControlProperty(const std::string&, const TStringList& p) {
  CheckParamCount("SetControlProperty", 3, p);
  // An unknown control name changes nothing, but the form is still repainted below.
  if (tk::TControl* control = FindFormControl(p[0])) {
    DoSetControlProp(control, p[1], p[2]);
    control->Repaint();
  }
  if (tk::TForm* form = Form()) form->Repaint();
  return {};
}

std::string TUIInsInterface::SetSelectionValuesFileName(const std::string& n, const TStringList& p) {
  CheckParamCount(n, 1, p);
  // This takes effect only for a populator not yet made; see CheckPopulator.
  SetRunVariable("ValuesFileName", p[0]);
  return {};
}

std::string TUIInsInterface::SetSelectionValuesPath(const std::string& n, const TStringList& p) {
  CheckParamCount(n, 1, p);
  SetRunVariable("ValuesPath", p[0]);
  return {};
}

std::string TUIInsInterface::PopulateSelectionValues(const std::string& n, const TStringList& p) {
  CheckParamCount(n, 2, p);
  // Empty arguments keep the populator's current file and path; a null Form() is ignored by
  // LoadSelectionValues.
  CheckPopulator(p[0], p[1]).LoadSelectionValues(Form());
  return {};
}

std::string TUIInsInterface::LoadComponentValues(const std::string& n, const TStringList& p) {
  CheckParamCount(n, 3, p);
  DoLoadComponentValues(p[0], p[1], p[2]);
  return {};
}

std::string TUIInsInterface::RunFormSpecificIns(const std::string& n, const TStringList& p) {
  CheckParamCount(n, 1, p);
  return {};
}

std::string TUIInsInterface::InstructionsToControl(const std::string& n, const TStringList& p) {
  CheckParamCount(n, 2, p);
  return {};
}

std::string TUIInsInterface::FormDesktopCenterRoutine(const std::string& n, const TStringList& p) {
  CheckParamCount(n, 0, p);
  FormDesktopCenter();
  return {};
}

}  // namespace zuv
