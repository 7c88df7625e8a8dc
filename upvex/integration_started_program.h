// A program the integration run starts without waiting for it (the second Upvex of the online
// round trip), started so that the run can still tell when it has ended: a wait for the file
// it is to produce must not go on for an hour after it is gone.
#pragma once

#include <string_view>

#include "platform/process.h"

namespace zuv {

class TStartedProgram {
 public:
  // Starts the command line as a program start does. When it cannot be started that way, the
  // shell fallback of RunProgram is tried; a program the shell opened cannot be watched and
  // counts as running.
  explicit TStartedProgram(std::string_view commandLine);

  // False when nothing at all was started.
  bool Started() const { return started_; }
  // True once the watched program has ended, or when nothing was started.
  bool HasEnded();

 private:
  platform::ChildProcess child_;  // a running child is reaped when it goes
  bool started_ = false;
};

}  // namespace zuv
