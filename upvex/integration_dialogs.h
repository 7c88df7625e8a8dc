// The two dialogs of an integration run, behind a small interface so that the run stays free
// of the window toolkit: the rater choice and the wait for the online rater's result file.
// The program installs the Qt dialogs when a display is present; the default answers as a
// run nobody can see must: the choice as Cancel, the wait by polling the file.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace zuv {

struct TRatingTypeChoice {
  bool Canceled = true;
  std::string SelectedRatingType;  // "QZT", "Corvana", or what was remembered
};

class TIntegrationDialogs {
 public:
  virtual ~TIntegrationDialogs() = default;
  // The rater-choice dialog, shown modally.
  virtual TRatingTypeChoice ChooseRatingType() = 0;
  // Waits until the file is complete (its size unchanged between two polls), the user gives up
  // or `stopWaiting` (asked once a poll, when given) says the file will not come; true when
  // the file exists afterwards.
  virtual bool WaitForIntegrationFile(const std::string& fileName,
                                      const std::function<bool()>& stopWaiting = {}) = 0;
};

// No display: the rater choice answers Cancel; the wait polls the file once an interval
// (running the platform's event pump meanwhile) until it is complete, the time-out has passed
// or `stopWaiting` says so.
// Each dialog's text goes to standard error and the log.
class THeadlessIntegrationDialogs : public TIntegrationDialogs {
 public:
  explicit THeadlessIntegrationDialogs(std::chrono::milliseconds interval = std::chrono::seconds(1),
                                       std::chrono::milliseconds timeout = std::chrono::hours(1));
  TRatingTypeChoice ChooseRatingType() override;
  bool WaitForIntegrationFile(const std::string& fileName,
                              const std::function<bool()>& stopWaiting = {}) override;

 private:
  std::chrono::milliseconds interval_;
  std::chrono::milliseconds timeout_;
};

// What the wait says it waits for: "Waiting for <file> from Vantora", the file as the path on
// this machine (a drive letter mapped), so that a person can look for it.
std::string WaitingForText(const std::string& fileName);

// The installed dialogs (the headless ones until others are installed).
TIntegrationDialogs& IntegrationDialogs();
// Installs `dialogs` (nullptr: the headless ones) and returns those it replaces.
std::unique_ptr<TIntegrationDialogs> SetIntegrationDialogs(std::unique_ptr<TIntegrationDialogs> dialogs);

}  // namespace zuv
