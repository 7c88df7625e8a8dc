/*
 * Defines routine sets on top of the base processor and remembers which form a set belongs to
 * while it is being defined. The typed entry points wrap the base DefineInsInterface in a
 * DefiningForm guard over FDefiningForm. The base call reaches the DoDefineInterface override,
 * which matches the data pointer it receives against that form and then publishes the form's class
 * name.
 */
#include "engine/ui/ui_instruction_processor.h"

#include <utility>

#include "toolkit/form.h"

namespace zuv {

namespace {

// Keeps the form being defined known for the length of one definition.
class DefiningForm {
 public:
  // The slot's earlier value is saved and put back by the destructor, so a nested definition gives
  // the outer form back, also when a definition throws.
  DefiningForm(tk::TForm*& slot, tk::TForm* form) : slot_(slot), saved_(std::exchange(slot, form)) {}
  ~DefiningForm() { slot_ = saved_; }
  DefiningForm(const DefiningForm&) = delete;
  DefiningForm& operator=(const DefiningForm&) = delete;

 private:
  tk::TForm*& slot_;
  tk::TForm* saved_;
};

}  // namespace

void TzuvUIInstructionProcessor::DefineInsInterface(QObject* Data,
                                                    const Tzuv_cpI_InterfaceClass& InterfaceClass) {
  // Null for any object that is not a TForm; the guard then holds null and no form name is set.
  tk::TForm* form = qobject_cast<tk::TForm*>(Data);
  DefiningForm defining(FDefiningForm, form);
  // A form travels as the same pointer DefineFormInsInterface hands on.
  TzuvInstructionProcessor::DefineInsInterface(
      form ? static_cast<void*>(form) : static_cast<void*>(Data), InterfaceClass);
}

void TzuvUIInstructionProcessor::DefineFormInsInterface(tk::TForm* Form) {
  DoDefineFormInsInterface(Form, UIInterfaceClassOf<TUIInsInterface>());
}

void TzuvUIInstructionProcessor::DefineFormInsInterface(tk::TForm* Form,
                                                        const TUIInterfaceClass& InterfaceClass) {
  DoDefineFormInsInterface(Form, InterfaceClass);
}

void TzuvUIInstructionProcessor::DoDefineFormInsInterface(tk::TForm* Form,
                                                          const TUIInterfaceClass& InterfaceClass) {
  DefiningForm defining(FDefiningForm, Form);
  TzuvInstructionProcessor::DefineInsInterface(
      static_cast<void*>(Form),
      [Form, InterfaceClass](void*) -> std::unique_ptr<Tzuv_cpI_InstructionInterface> {
        if (!InterfaceClass) return nullptr;
        return InterfaceClass(Form);
      });
}

void TzuvUIInstructionProcessor::DoDefineInterface(void* Data,
                                                   const Tzuv_cpI_InterfaceClass& InterfaceClass) {
  TzuvInstructionProcessor::DoDefineInterface(Data, InterfaceClass);
  // Addresses are compared as void*, so each path must hand over the TForm* converted to void*,
  // not a QObject* of the same object.
  if (FDefiningForm && static_cast<void*>(FDefiningForm) == Data)
    SetRunVariable("UIVAR_FormTagName", FDefiningForm->ClassName());
}

}  // namespace zuv
