/*
 * Records the process's command line and program path, then runs the launcher and returns its exit
 * code, which is always 0.
 */
#include "launcher/launcher.h"
#include "platform/command_line.h"

int main(int argc, char** argv) {
  // Must come first: RunLauncher reads the command line and program path that this stores.
  platform::InitProcess(argc, argv);
  return zuv::launcher::RunLauncher();
}
