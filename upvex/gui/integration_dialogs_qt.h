// The Qt dialogs of an integration run: the rater-choice dialog and the wait dialog, behind
// the run's dialog interface.
#pragma once

#include <cstdint>
#include <string>

#include "upvex/integration_dialogs.h"

namespace zuv {

class TQtIntegrationDialogs : public TIntegrationDialogs {
 public:
  explicit TQtIntegrationDialogs(std::uint32_t pollIntervalMs = 1000) : pollInterval_(pollIntervalMs) {}
  // Shows TFmQuorinSelect modally; a choice that could not be remembered raises its error.
  TRatingTypeChoice ChooseRatingType() override;
  bool WaitForIntegrationFile(const std::string& fileName,
                              const std::function<bool()>& stopWaiting = {}) override;

 private:
  std::uint32_t pollInterval_;
};

// Program start: installs the Qt dialogs for integration runs when a display is present
// (true); without one the headless dialogs stay.
bool InstallIntegrationDialogs();

}  // namespace zuv
