// TzuvUIInstructionProcessor: the instruction processor of a program with windows. It defines
// routine sets bound to a form and tells the scripts which form that is: defining a set for a
// form sets the run variable "UIVAR_FormTagName" to the form's class name (for example
// "TfrmMain").
//
// Only the typed paths know a form when they see one: DefineFormInsInterface and
// DefineInsInterface with a Qt object. A data object handed over as void* is never taken
// for a form.
#pragma once

#include "engine/instruction_processor.h"
#include "engine/ui/ui_routines.h"

class QObject;

namespace tk {
class TForm;
}

namespace zuv {

class TzuvUIInstructionProcessor : public TzuvInstructionProcessor {
 public:
  TzuvUIInstructionProcessor() = default;

  using TzuvInstructionProcessor::DefineInsInterface;
  // A set with a Qt object as its data object; a form (or a descendant) among them sets
  // "UIVAR_FormTagName".
  void DefineInsInterface(QObject* Data, const Tzuv_cpI_InterfaceClass& InterfaceClass);
  // A TUIInsInterface bound to the form.
  void DefineFormInsInterface(tk::TForm* Form);
  // A set of the given UI class bound to the form.
  void DefineFormInsInterface(tk::TForm* Form, const TUIInterfaceClass& InterfaceClass);

 protected:
  void DoDefineInterface(void* Data, const Tzuv_cpI_InterfaceClass& InterfaceClass) override;
  void DoDefineFormInsInterface(tk::TForm* Form, const TUIInterfaceClass& InterfaceClass);

 private:
  // The form whose set is being defined through a typed path.
  tk::TForm* FDefiningForm = nullptr;
};

}  // namespace zuv
