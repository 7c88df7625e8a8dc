// A file that the running program takes from its own folder and runs (the relay that masks
// its standard error, the browser engine's module). Its code runs with the program's rights
// and sees its secrets, so it is used only when nobody but the running user or root can have
// put it there: the file and the folder belong to the effective user or to root, and neither
// may be written by a group or by others.
#pragma once

#include <string>
#include <string_view>

#include "platform/unique_fd.h"

namespace platform {

struct FileBesideProgram {
  std::string path;       // where it was looked for (empty when the program's folder is unknown)
  UniqueFd fd;            // the checked file, open for reading, close-on-exec; else invalid
  bool missing = false;   // no such file, or the program's folder is unknown
  std::string refusal;    // why it is not used, for a message ("belongs to user 65534")
};

// Opens `name` in the folder of the running program's executable without following a link,
// and keeps it open only when it is a regular file that passes the rule above. Use what was
// opened (PathOfOpenFile), not the path: the file checked is the file run.
FileBesideProgram OpenFileBesideProgram(std::string_view name);

// A path by which exec and dlopen reach the open file `fd` itself.
std::string PathOfOpenFile(int fd);

}  // namespace platform
