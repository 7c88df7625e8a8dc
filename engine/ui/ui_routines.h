// TUIInsInterface: the routine set that binds scripts to one form. Scripts set published
// properties of the form's controls from text, fill their choice lists from the
// selection-values file and centre the form.
//
// A set that extends this one (the upload set of the program) derives from it, calls this
// PopulateLists first in its own PopulateLists (so these 8 routines come first) and its
// constructor takes the form as this one does.
#pragma once

#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include "engine/routine_registry.h"

namespace tk {
class TControl;
class TForm;
}  // namespace tk

namespace zuv {

class TzuvUIPopulator;

class TUIInsInterface : public Tzuv_cpI_InstructionInterface {
 public:
  // The form is not owned; a form destroyed before the set leaves the routines nothing to
  // act on.
  explicit TUIInsInterface(tk::TForm* form);
  ~TUIInsInterface() override;

  void PopulateLists() override;

  tk::TForm* Form() const;
  // The form's populator, or null before the first PopulateSelectionValues or
  // LoadComponentValues.
  TzuvUIPopulator* Populator() const { return FPopulator.get(); }

  // "Invalid data (%s) for %s.%s in TUIInsInterface.DoSetControlProp" and
  // "Unsupported property type (%s.%s) in TUIInsInterface.DoSetControlProp"; the property
  // layer's errors for a missing property or an unknown enumeration member.
  static void DoSetControlProp(tk::TControl* control, const std::string& propertyName,
                               const std::string& value);

 protected:
  // Makes the populator on first use from the run variables UIDefFilePath, ValuesFileName
  // and ValuesPath; then a non-empty definitionFile or valuesPath replaces its own.
  TzuvUIPopulator& CheckPopulator(const std::string& definitionFile, const std::string& valuesPath);
  // The control of that name among the components the form owns (the form itself when its
  // own name matches); null when none matches or the match is no control.
  tk::TControl* FindFormControl(const std::string& name) const;
  void DoLoadComponentValues(const std::string& controlName, const std::string& propertyName,
                             const std::string& valuesID);
  // Fits the form into the screen's work area (or its MDI parent's client area) and centres
  // it there.
  void FormDesktopCenter();

  // Run variables of the engine the set was added to, as the processor reads and writes them.
  std::string GetRunVariable(const std::string& name);
  void SetRunVariable(const std::string& name, const std::string& value);
  // The count check of every routine: the engine's (the ValidItemCount error).
  void CheckParamCount(const std::string& name, int expected, const TStringList& params);

 private:
  using Self = TUIInsInterface;

  std::string SetControlProperty(const std::string& n, const TStringList& p);
  std::string SetSelectionValuesFileName(const std::string& n, const TStringList& p);
  std::string SetSelectionValuesPath(const std::string& n, const TStringList& p);
  std::string PopulateSelectionValues(const std::string& n, const TStringList& p);
  std::string LoadComponentValues(const std::string& n, const TStringList& p);
  std::string RunFormSpecificIns(const std::string& n, const TStringList& p);
  std::string InstructionsToControl(const std::string& n, const TStringList& p);
  std::string FormDesktopCenterRoutine(const std::string& n, const TStringList& p);

  QPointer<tk::TForm> FForm;
  std::unique_ptr<TzuvUIPopulator> FPopulator;
};

// The class of a UI set: makes a set of that class for a form.
using TUIInterfaceClass = std::function<std::unique_ptr<TUIInsInterface>(tk::TForm* form)>;

template <class T>
TUIInterfaceClass UIInterfaceClassOf() {
  static_assert(std::is_base_of_v<TUIInsInterface, T>, "a UI set derives from TUIInsInterface");
  return [](tk::TForm* form) -> std::unique_ptr<TUIInsInterface> {
    return std::make_unique<T>(form);
  };
}

}  // namespace zuv
