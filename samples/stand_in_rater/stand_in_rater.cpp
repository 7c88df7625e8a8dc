// StandInRater: stands in for the desktop rater that the integration mode starts as
//
//   <CallExe> /NOQSM /IntCallSet "<rater folder>CallRate.ini"
//
// It writes a record of the call: every argument, then a copy of the parameter file named by
// the argument after /IntCallSet (the path read as the rater reads it: backslashes, drive
// letters and any letter case accepted). The record goes to the file that the environment
// variable ZUV_STAND_IN_RATER_RECORD names, else beside the program (its name with ".txt").
// ZUV_STAND_IN_RATER_WAIT_MS keeps it running that many milliseconds before it ends, as a
// rater does while the user rates; without it the program ends at once.
//
// Exit codes: 0 recorded, 1 the record could not be written, 2 no parameter file was given
// or it could not be read (the record is written all the same).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/command_line.h"
#include "platform/exception.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/utf8.h"

namespace {

std::string EnvValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string RecordFileName() {
  std::string name = EnvValue("ZUV_STAND_IN_RATER_RECORD");
  return name.empty() ? platform::ChangeFileExt(platform::ProgramPath(), ".txt") : name;
}

// The argument after /IntCallSet (any case), or empty text.
std::string ParameterFileOf(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i)
    if (platform::utf8::SameTextAscii(argv[i], "/IntCallSet")) return argv[i + 1];
  return {};
}

void WaitAsTold() {
  const std::string wait = EnvValue("ZUV_STAND_IN_RATER_WAIT_MS");
  const long ms = wait.empty() ? 0 : std::strtol(wait.c_str(), nullptr, 10);
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace

int main(int argc, char** argv) {
  platform::InitProcess(argc, argv);
  std::string record = "StandInRater called with " + std::to_string(argc - 1) + " arguments\n";
  for (int i = 0; i < argc; ++i) record += "argv[" + std::to_string(i) + "]=" + argv[i] + "\n";

  int exitCode = 0;
  const std::string parameterFile = ParameterFileOf(argc, argv);
  if (parameterFile.empty()) {
    record += "No parameter file given (/IntCallSet \"<file>\").\n";
    exitCode = 2;
  } else {
    record += "Parameter file: " + parameterFile + "\n";
    try {
      const std::string content = platform::ReadFileBytes(parameterFile);
      record += "----- begin parameter file -----\n" + content + "----- end parameter file -----\n";
    } catch (const platform::Exception& error) {
      record += std::string(error.what()) + "\n";
      exitCode = 2;
    }
  }

  const std::string recordFile = RecordFileName();
  try {
    platform::WriteFileAtomically(recordFile, record);
  } catch (const platform::Exception& error) {
    std::fprintf(stderr, "StandInRater: %s\n", error.what());
    return 1;
  }
  WaitAsTold();
  return exitCode;
}
