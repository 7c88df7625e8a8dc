// New files of our own in a folder that other users share, such as the temporary folder: a
// file is created under its final name and never opened when something already has that name,
// so nothing is ever written into a file, or through a link, that someone else put there.
#pragma once

#include <string>
#include <string_view>

namespace platform {

struct NewFile {
  std::string path;    // the file made; empty when none could be made
  std::string reason;  // why none could be made, in the system's words
};

// Writes `bytes` into a new file of `folder` (mode 0600) named `prefix`, up to four hexadecimal
// digits and `extension`. When that name is taken, the file gets a fresh name that nobody can
// guess instead: `prefix`, sixteen random hexadecimal digits and `extension`. A file that
// cannot be written whole is removed again.
NewFile WriteNewFile(std::string_view folder, std::string_view prefix, std::string_view extension,
                     std::string_view bytes);

}  // namespace platform
