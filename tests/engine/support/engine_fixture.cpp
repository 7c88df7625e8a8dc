/*
 * Provides shared engine test helpers: CallSystemRoutine runs a system-set routine and reports
 * unknown names distinctly, and the fixture redirects TMPDIR and sets the command line before
 * building the engine.
 */
#include "support/engine_fixture.h"

#include "platform/command_line.h"

namespace zuv {

std::string CallSystemRoutine(Tzuv_cpI& engine, const std::string& name,
                              std::vector<std::string> args) {
  std::string value = "NOTSET";
  if (!engine.SystemSet().ExecuteRoutine(name, args, value)) return "(not registered)";
  return value;
}

EngineFixture::EngineFixture(const std::string& commandLine)
    : tmp_("TMPDIR", dir_.Path().c_str()) {
  platform::SetProcessCommandLine(commandLine);
  engine_ = std::make_unique<Tzuv_cpI>();
}

}  // namespace zuv
