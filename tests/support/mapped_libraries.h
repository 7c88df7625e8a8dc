// Which shared libraries this process has mapped, and a fresh copy of the test program to look
// at, for tests of what a program loads late.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "support/temp_dir.h"

namespace testsupport {

// Whether a mapping of this process names `library` (a part of its file name is enough).
inline bool MapsLibrary(std::string_view library) {
  std::ifstream maps("/proc/self/maps");
  std::stringstream text;
  text << maps.rdbuf();
  return text.str().find(library) != std::string::npos;
}

// Runs the test `testName` ("Suite.Test") in a fresh copy of this test program, where no other
// test has loaded anything yet, with the environment variable `marker` set to "1" (the test
// skips itself without it). Returns the system() status: 0 when it passed. `command`, when
// given, receives the command line to run by hand.
inline int RunInAFreshProgram(const std::string& testName, const char* marker, std::string* command = nullptr) {
  ScopedEnv child(marker, "1");
  const std::string line = "'" + std::filesystem::read_symlink("/proc/self/exe").string() +
                           "' --gtest_filter=" + testName + " >/dev/null 2>&1";
  if (command) *command = line;
  return std::system(line.c_str());
}

}  // namespace testsupport
