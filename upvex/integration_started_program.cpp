/*
 * Starts a command line, falling back to the shell, and tells when a watched child has ended.
 */
#include "upvex/integration_started_program.h"

#include "foundation/general.h"

namespace zuv {

TStartedProgram::TStartedProgram(std::string_view commandLine)
    : child_(commandLine), started_(child_.Started() || RunProgram(commandLine, false)) {}

bool TStartedProgram::HasEnded() {
  if (!started_) return true;
  // A program the shell opened has no watched child, so it never counts as ended.
  return child_.Started() && child_.HasEnded();
}

}  // namespace zuv
