// TFilePollTimer: waits for a file by testing once an interval whether it is there and
// complete (its size unchanged since the previous poll, so a file still being written is not
// taken half). A found file or a reached time-out stops the timer for good (until Enabled is set again) and calls
// OnFileFound or OnTimeout. The timer runs only while OnTimer is assigned, Enabled is set and
// Interval is not 0; every change of FileName, TimeOut, Interval, Enabled or OnTimer re-arms
// it and starts the elapsed count again. An exception in a handler goes to the application's
// central handler and the timer goes on.
#pragma once

#include <QBasicTimer>
#include <QString>
#include <cstdint>
#include <string>

#include "toolkit/component.h"
#include "toolkit/extra_controls.h"
#include "upvex/integration_result_file.h"

class QTimerEvent;

namespace zuv {

class TFilePollTimer : public tk::TComponent {
  Q_OBJECT
  Q_PROPERTY(QString FileName READ FileNameQ WRITE SetFileNameQ)
  Q_PROPERTY(uint TimeOut READ TimeOut WRITE SetTimeOut)
  Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
  Q_PROPERTY(uint Interval READ Interval WRITE SetInterval)
  Q_PROPERTY(tk::TProgressBar* ProgressBar READ ProgressBar WRITE SetProgressBar)

 public:
  explicit TFilePollTimer(tk::TComponent* owner = nullptr);
  ~TFilePollTimer() override;

  const std::string& FileName() const { return fFileName; }
  void SetFileName(std::string fileName);
  // Seconds; 0 never times out (and never looks at the file).
  std::uint32_t TimeOut() const { return fTimeout; }
  void SetTimeOut(std::uint32_t seconds);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool enabled);
  // Milliseconds between two polls.
  std::uint32_t Interval() const { return FInterval; }
  void SetInterval(std::uint32_t milliseconds);
  const tk::TNotifyEvent& OnTimer() const { return fOnTimer; }
  void SetOnTimer(tk::TNotifyEvent handler);
  // Not owned; stepped once per poll that finds nothing.
  tk::TProgressBar* ProgressBar() const { return fProgressBar; }
  void SetProgressBar(tk::TProgressBar* bar) { fProgressBar = bar; }

  // Milliseconds counted since the timer was last armed: one Interval per poll.
  std::int64_t Elapsed() const { return fElapsed; }
  bool Armed() const { return FTimer.isActive(); }

  void* Data = nullptr;  // free for the user, not owned
  tk::TNotifyEvent OnTimeout;
  tk::TNotifyEvent OnFileFound;

 protected:
  void timerEvent(QTimerEvent* event) override;

 private:
  QString FileNameQ() const { return QString::fromStdString(fFileName); }
  void SetFileNameQ(const QString& fileName) { SetFileName(fileName.toStdString()); }
  void UpdateTimer();
  void DoTimer();
  void CheckFile();

  std::uint32_t FInterval = 1000;
  QBasicTimer FTimer;
  bool FEnabled = true;
  std::string fFileName;
  std::uint32_t fTimeout = 0;
  std::int64_t fElapsed = 0;  // wide enough to tick on for years without a time-out
  tk::TNotifyEvent fOnTimer;
  tk::TProgressBar* fProgressBar = nullptr;
  TFileCompletion fCompletion;
};

}  // namespace zuv
