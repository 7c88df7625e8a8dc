// TFmQuorinSelect: the rater-choice dialog of an integration run whose rating type is "Ask".
// The user rates the automatic quote with the desktop rater ("Corvana") or the online rater
// ("QZT"); the dialog preselects the choice remembered in Tessaro.ini (section Integration,
// key SelectedRatingType, in the maker's data folder) and remembers a confirmed one there.
#pragma once

#include <exception>
#include <string>

#include "toolkit/form.h"
#include "toolkit/std_controls.h"

namespace zuv {

class TFmQuorinSelect : public tk::TForm {
  Q_OBJECT

 public:
  // Reads the remembered choice (empty when the file, the section or the key is missing).
  explicit TFmQuorinSelect(tk::TComponent* owner = nullptr);

  // "QZT", "Corvana", or any remembered text (compared exactly).
  const std::string& SelectedRatingType() const { return FSelectedRatingType; }
  void SetSelectedRatingType(std::string value) { FSelectedRatingType = std::move(value); }
  // True only after Cancel (or Esc); the close box leaves it false.
  bool Canceled() const { return FCanceled; }

  // A choice that could not be remembered ends the dialog; the caller raises the error
  // (platform::FileError) with this, after the dialog has closed.
  void RaiseFailure() const;

  // The file that remembers the choice.
  static std::string RatingTypeFileName();

  tk::TGroupBox* gbRateAutoQuotes;
  tk::TRadioButton* rbCorvana;
  tk::TRadioButton* rbQZT;
  tk::TButton* btnCancel;
  tk::TButton* btnOK;

 private:
  void FormShow(tk::TComponent* sender);
  void btnOKClick(tk::TComponent* sender);
  void btnCancelClick(tk::TComponent* sender);

  std::string FSelectedRatingType;
  bool FCanceled = false;
  std::exception_ptr FFailure;
};

}  // namespace zuv
