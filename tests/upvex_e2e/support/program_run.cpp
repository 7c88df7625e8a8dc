/*
 * Runs a program of a folder through the shell and collects its merged standard output and
 * standard error with its exit code. A command line is built that changes into the folder, sets
 * the environment on Qt's offscreen platform and starts the program under timeout. Every word is
 * single-quoted so that the shell passes it unchanged. The read-only variant wraps that same
 * command in unshare, so that its bind mounts exist only inside a new mount namespace.
 * CanMakeFoldersReadOnly tries the wrapper once on /tmp and keeps the answer.
 */
#include "support/program_run.h"

#include <sys/wait.h>

#include <cstdio>
#include <stdexcept>

namespace e2e {

namespace {

// Each single quote inside the text becomes '\'' (close, escaped quote, reopen), so it's becomes
// 'it'\''s' and the shell reads one word with no expansion.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The shell's text of the run: the program (a path from `folder`) started in `folder` with
// the environment.
std::string CommandFrom(const std::string& folder, const std::string& programPath,
                        const std::vector<std::string>& arguments,
                        const std::vector<std::pair<std::string, std::string>>& environment,
                        int limitSeconds) {
  // exec replaces the shell with env, so the status that pclose reports comes from timeout and the
  // program, not from the shell. env applies its assignments left to right, so an entry of
  // `environment` named QT_QPA_PLATFORM overrides the first one.
  std::string command = "cd " + Quoted(folder) + " && exec env QT_QPA_PLATFORM=offscreen";
  for (const auto& [name, value] : environment) command += " " + Quoted(name + "=" + value);
  // timeout exits with 124 when the limit ends the program, which is the code the header names for
  // that case.
  command += " timeout " + std::to_string(limitSeconds) + " " + Quoted(programPath);
  for (const std::string& argument : arguments) command += " " + Quoted(argument);
  return command;
}

// The program of `folder` started from that folder.
std::string ProgramCommand(const std::string& folder, const std::string& program,
                           const std::vector<std::string>& arguments,
                           const std::vector<std::pair<std::string, std::string>>& environment,
                           int limitSeconds) {
  // The "./" prefix makes the shell run the file in `folder` instead of searching PATH.
  return CommandFrom(folder, "./" + program, arguments, environment, limitSeconds);
}

ProgramRun RunCommand(const std::string& command) {
  // The redirection binds to the last command of the line (exec or unshare), so both streams reach
  // this one pipe in the order they were written.
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot start " + command);
  ProgramRun run;
  char buffer[4096];
  // Reads in 4096-byte chunks until end of file, which comes once every writer of the pipe has
  // exited.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
  const int status = pclose(pipe);
  // A normal exit gives its own code; a death by signal gives 128 plus the signal number, as
  // shells report it, so SIGKILL (9) gives 137.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

// Runs `command` in a mount namespace of its own (in a user namespace, so that no privilege
// is needed) after the folders are bind-mounted read-only there.
std::string WithReadOnlyFolders(const std::vector<std::string>& folders, const std::string& command) {
  std::string inner;
  for (const std::string& folder : folders) {
    const std::string path = Quoted(folder);
    // Each folder is first bind-mounted onto itself and then that bind is remounted read-only. The
    // chain ends in "&& ", so the command runs only when every mount succeeded.
    inner += "mount --bind " + path + " " + path + " && mount -o remount,bind,ro " + path + " " + path + " && ";
  }
  // --map-root-user makes the caller root inside the new user namespace, which grants the mount
  // there. The whole script is quoted once more so that it reaches sh -c as a single argument.
  return "unshare --map-root-user --mount sh -c " + Quoted(inner + command);
}

}  // namespace

ProgramRun RunInFolder(const std::string& folder, const std::string& program,
                       const std::vector<std::string>& arguments,
                       const std::vector<std::pair<std::string, std::string>>& environment,
                       int limitSeconds) {
  return RunCommand(ProgramCommand(folder, program, arguments, environment, limitSeconds));
}

ProgramRun RunFromFolder(const std::string& currentFolder, const std::string& program,
                         const std::vector<std::string>& arguments,
                         const std::vector<std::pair<std::string, std::string>>& environment,
                         int limitSeconds) {
  return RunCommand(CommandFrom(currentFolder, program, arguments, environment, limitSeconds));
}

bool CanMakeFoldersReadOnly() {
  // As a static local, the probe runs once per process. "true" exits 0, so the answer is true only
  // when the mounts and unshare worked.
  static const bool can = RunCommand(WithReadOnlyFolders({"/tmp"}, "true")).exitCode == 0;
  return can;
}

ProgramRun RunInFolderWithReadOnly(const std::string& folder, const std::string& program,
                                   const std::vector<std::string>& arguments,
                                   const std::vector<std::pair<std::string, std::string>>& environment,
                                   const std::vector<std::string>& readOnly, int limitSeconds) {
  // The read-only wrapper goes outside, so cd, env, timeout and the program all run inside the
  // namespace.
  return RunCommand(
      WithReadOnlyFolders(readOnly, ProgramCommand(folder, program, arguments, environment, limitSeconds)));
}

}  // namespace e2e
