// TfrmIntegrationPoll: the dialog a resident online integration run shows while it waits for
// the online rater's result file. A file-poll timer looks for the file once a second and
// closes the dialog with OK when it is there; after an hour it stops looking and the dialog
// waits for the user. Its one button (or Esc) gives up after a confirmation.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "toolkit/extra_controls.h"
#include "toolkit/form.h"
#include "toolkit/std_controls.h"

namespace zuv {

class TFilePollTimer;

class TfrmIntegrationPoll : public tk::TForm {
  Q_OBJECT

 public:
  explicit TfrmIntegrationPoll(tk::TComponent* owner = nullptr);

  const std::string& FileName() const { return fFileName; }
  void SetFileName(std::string fileName) { fFileName = std::move(fileName); }
  // The poll interval of the timer the dialog makes when it is shown (1000 ms).
  void SetPollInterval(std::uint32_t milliseconds) { fPollInterval = milliseconds; }
  // Asked after every poll; true closes the dialog with Abort (the file will not come).
  void SetStopWaiting(std::function<bool()> stopWaiting) { fStopWaiting = std::move(stopWaiting); }
  // The dialog's timer, made when it is shown; null before.
  TFilePollTimer* Timer() const { return fTimer; }

  tk::TLabel* lblFilename;
  tk::TImage* Image1;
  tk::TLabel* Label2;
  tk::TImage* Image2;
  tk::TButton* XiButton1;

 private:
  void FormShow(tk::TComponent* sender);
  void XiButton1Click(tk::TComponent* sender);

  TFilePollTimer* fTimer = nullptr;
  std::string fFileName;
  std::uint32_t fPollInterval = 1000;
  std::function<bool()> fStopWaiting;
};

// Shows the dialog for the file until the file is there, the user gives up or `stopWaiting`
// says the file will not come; true when the file exists afterwards.
bool WaitForIntegrationFile(const std::string& fileName, std::uint32_t pollIntervalMs = 1000,
                            const std::function<bool()>& stopWaiting = {});

}  // namespace zuv
