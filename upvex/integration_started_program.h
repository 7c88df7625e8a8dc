// A program the integration run starts without waiting for it (the second Upvex of the online
// round trip), started so that the run can still tell when it has ended: a wait for the file
// it is to produce must not go on for an hour after it is gone.
#pragma once

#include <sys/types.h>

#include <string_view>

namespace zuv {

class TStartedProgram {
 public:
  // Splits the command line and finds the program as a program start does. When it cannot be
  // started that way, the shell fallback of RunProgram is tried; a program the shell opened
  // cannot be watched and counts as running.
  explicit TStartedProgram(std::string_view commandLine);
  // A program still running is left to end on its own (and reaped then).
  ~TStartedProgram();
  TStartedProgram(const TStartedProgram&) = delete;
  TStartedProgram& operator=(const TStartedProgram&) = delete;

  // False when nothing at all was started.
  bool Started() const { return started_; }
  // True once the watched program has ended, or when nothing was started.
  bool HasEnded();

 private:
  pid_t pid_ = -1;  // the watched child, -1 when none is watched
  bool started_ = false;
  bool ended_ = false;
};

}  // namespace zuv
