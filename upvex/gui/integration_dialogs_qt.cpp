/*
 * Implements the integration run's dialog interface with Qt dialogs and installs it only when a
 * display exists.
 */
#include "upvex/gui/integration_dialogs_qt.h"

#include <memory>

#include "toolkit/application.h"
#include "upvex/gui/rater_choice_dialog.h"
#include "upvex/gui/wait_dialog.h"

namespace zuv {

TRatingTypeChoice TQtIntegrationDialogs::ChooseRatingType() {
  // The dialog lives in a unique_ptr, so it is freed also when RaiseFailure throws.
  const auto dialog = std::make_unique<TFmQuorinSelect>();
  dialog->ShowModal();
  dialog->RaiseFailure();
  return {dialog->Canceled(), dialog->SelectedRatingType()};
}

bool TQtIntegrationDialogs::WaitForIntegrationFile(const std::string& fileName,
                                                   const std::function<bool()>& stopWaiting) {
  // Forwards to the free function with the poll interval given at construction, 1000 ms by
  // default.
  return zuv::WaitForIntegrationFile(fileName, pollInterval_, stopWaiting);
}

bool InstallIntegrationDialogs() {
  if (tk::NoDisplay()) return false;
  SetIntegrationDialogs(std::make_unique<TQtIntegrationDialogs>());
  return true;
}

}  // namespace zuv
