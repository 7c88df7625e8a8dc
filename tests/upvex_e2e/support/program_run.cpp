#include "support/program_run.h"

#include <sys/wait.h>

#include <cstdio>
#include <stdexcept>

namespace e2e {

namespace {

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

ProgramRun RunInFolder(const std::string& folder, const std::string& program,
                       const std::vector<std::string>& arguments,
                       const std::vector<std::pair<std::string, std::string>>& environment,
                       int limitSeconds) {
  std::string command = "cd " + Quoted(folder) + " && exec env QT_QPA_PLATFORM=offscreen";
  for (const auto& [name, value] : environment) command += " " + Quoted(name + "=" + value);
  command += " timeout " + std::to_string(limitSeconds) + " ./" + Quoted(program);
  for (const std::string& argument : arguments) command += " " + Quoted(argument);
  command += " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot start " + command);
  ProgramRun run;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
  const int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

}  // namespace e2e
