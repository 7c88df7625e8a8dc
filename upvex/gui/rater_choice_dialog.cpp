/*
 * Builds the rater-choice dialog in code and ties it to the remembered choice. The constructor
 * reads the stored rating type, and FormShow checks the matching radio button. OK writes the
 * checked rater back to the ini file, and Cancel only marks the dialog cancelled. A failed write
 * is kept in FFailure rather than thrown from the click handler, so the caller raises it with
 * RaiseFailure once the modal loop has ended.
 */
#include "upvex/gui/rater_choice_dialog.h"

#include <fmt/format.h>

#include "foundation/win_ui_gen.h"
#include "platform/exception.h"
#include "platform/ini_file.h"
#include "toolkit/color.h"

namespace zuv {
namespace {

constexpr const char* kSection = "Integration";
constexpr const char* kKey = "SelectedRatingType";
constexpr const char* kDesktopRater = "Corvana";
constexpr const char* kOnlineRater = "QZT";

void UseTahoma(tk::TControl& control) {
  control.Font()->SetName("Tahoma");
  control.Font()->SetHeight(-11);
}

}  // namespace

TFmQuorinSelect::TFmQuorinSelect(tk::TComponent* owner) : tk::TForm(owner) {
  SetName("FmQuorinSelect");
  SetCaption("Integration");
  SetBorderStyle(tk::bsDialog);
  SetPosition(tk::poScreenCenter);
  SetColor(tk::clBtnFace);
  UseTahoma(*this);
  SetClientWidth(289);
  SetClientHeight(157);

  // Made in tab order: the group (Corvana, then the online rater), Cancel, OK.
  gbRateAutoQuotes = tk::Make<tk::TGroupBox>(this, this, "gbRateAutoQuotes");
  gbRateAutoQuotes->SetBounds(24, 24, 241, 81);
  gbRateAutoQuotes->SetCaption(" Rate  auto quotes with... ");

  rbCorvana = tk::Make<tk::TRadioButton>(this, gbRateAutoQuotes, "rbCorvana");
  rbCorvana->SetBounds(32, 24, 130, 17);
  rbCorvana->SetCaption("Corvana");

  rbQZT = tk::Make<tk::TRadioButton>(this, gbRateAutoQuotes, "rbQZT");
  rbQZT->SetBounds(32, 50, 153, 17);
  rbQZT->SetCaption("Vantora Online Rating");

  btnCancel = tk::Make<tk::TButton>(this, this, "btnCancel");
  btnCancel->SetBounds(190, 124, 75, 25);
  btnCancel->SetCaption("Cancel");
  // Anchored right and bottom, the button stays in the lower right corner when the form's size
  // changes.
  btnCancel->SetAnchors(tk::TAnchors(tk::akRight) | tk::akBottom);
  btnCancel->SetCancel(true);
  btnCancel->OnClick = [this](tk::TComponent* sender) { btnCancelClick(sender); };

  btnOK = tk::Make<tk::TButton>(this, this, "btnOK");
  btnOK->SetBounds(109, 124, 75, 25);
  btnOK->SetCaption("OK");
  btnOK->SetAnchors(tk::TAnchors(tk::akRight) | tk::akBottom);
  btnOK->SetDefault(true);
  UseTahoma(*btnOK);
  btnOK->OnClick = [this](tk::TComponent* sender) { btnOKClick(sender); };

  OnShow = [this](tk::TComponent* sender) { FormShow(sender); };
  FSelectedRatingType = platform::ProfileReadString(RatingTypeFileName(), kSection, kKey, "");
}

std::string TFmQuorinSelect::RatingTypeFileName() { return GetMakerDataFolder() + "Tessaro.ini"; }

// Rethrows the stored write failure, and does nothing when the write succeeded or was never tried.
void TFmQuorinSelect::RaiseFailure() const {
  if (FFailure) std::rethrow_exception(FFailure);
}

void TFmQuorinSelect::FormShow(tk::TComponent*) {
  // A remembered text that is neither rater checks no button, and OK then keeps that text
  // unchanged.
  if (FSelectedRatingType == kOnlineRater) rbQZT->SetChecked(true);
  else if (FSelectedRatingType == kDesktopRater) rbCorvana->SetChecked(true);
}

void TFmQuorinSelect::btnOKClick(tk::TComponent*) {
  if (rbQZT->Checked()) FSelectedRatingType = kOnlineRater;
  else if (rbCorvana->Checked()) FSelectedRatingType = kDesktopRater;
  // With no button checked and nothing remembered, nothing is written; an unknown remembered value
  // is written back as it is.
  if (!FSelectedRatingType.empty()) {
    const std::string file = RatingTypeFileName();
    if (!platform::ProfileWriteString(file, kSection, kKey, FSelectedRatingType))
      FFailure = std::make_exception_ptr(platform::FileError(fmt::format("Unable to write to {}", file)));
  }
  // The dialog still closes with OK when the write failed; the failure waits in FFailure.
  FCanceled = false;
  SetModalResult(platform::ModalResult::OK);
}

void TFmQuorinSelect::btnCancelClick(tk::TComponent*) {
  FCanceled = true;
  SetModalResult(platform::ModalResult::Cancel);
}

}  // namespace zuv
