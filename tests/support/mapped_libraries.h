// Which shared libraries this process has mapped, for tests of what a program loads late.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace testsupport {

// Whether a mapping of this process names `library` (a part of its file name is enough).
inline bool MapsLibrary(std::string_view library) {
  std::ifstream maps("/proc/self/maps");
  std::stringstream text;
  text << maps.rdbuf();
  return text.str().find(library) != std::string::npos;
}

}  // namespace testsupport
