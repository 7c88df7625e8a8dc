// The launcher's process log. Tolvane logs nothing, but every run leaves its log file: the
// save writes the whole list also when it is empty, so an empty "Tolvane.log" beside the
// program is created or replaced at every exit.
#pragma once

#include "foundation/logger.h"

namespace zuv::launcher {

// Writes the logger's lines to its FileName as ANSI lines with CR LF, always replacing the
// file, also when there are no lines (an empty file). Does nothing while GlobalLogger is
// unassigned, or when FileName is empty or the logger is not Enabled. A file that cannot be
// created is skipped silently; other write errors raise platform::FileError.
void SaveLauncherLog(const TLoggerObj* logger);

// Creates GlobalLogger for the life of the launcher; at the end saves it the launcher's way
// and frees it.
class LauncherLogScope {
 public:
  LauncherLogScope();
  ~LauncherLogScope();
  LauncherLogScope(const LauncherLogScope&) = delete;
  LauncherLogScope& operator=(const LauncherLogScope&) = delete;

  // Saves and frees GlobalLogger now (the destructor then does nothing). Raises the write
  // errors that SaveLauncherLog raises; the logger is freed either way.
  void Close();
};

}  // namespace zuv::launcher
