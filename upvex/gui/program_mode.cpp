#include "upvex/gui/program_mode.h"

#include <exception>

#include "platform/command_line.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/utf8.h"
#include "toolkit/application.h"

namespace zuv {

bool IsIntegrationProgramPath(std::string_view programPath) {
  return platform::utf8::AsciiUpperCase(programPath).find("QUORIN") != std::string::npos;
}

bool IsIntegrationActionFile(const std::vector<std::string>& parameters) {
  if (parameters.size() != 1) return false;
  const std::string& file = parameters.front();
  if (platform::utf8::AsciiUpperCase(file).find(".ZUVX") == std::string::npos) return false;
  if (!platform::FileExists(file)) return false;
  try {
    return platform::ReadFileBytes(file).find("<Action>vnintegration</Action>") !=
           std::string::npos;
  } catch (const std::exception&) {
    return false;
  }
}

bool IsIntegrationActionFile() {
  std::vector<std::string> parameters;
  for (int i = 1; i <= platform::ParamCount(); ++i) parameters.push_back(platform::ParamStr(i));
  return IsIntegrationActionFile(parameters);
}

bool NobodySeesTheRun() {
  return tk::NoDisplay() && dynamic_cast<platform::HeadlessDialogService*>(&platform::Dialogs());
}

}  // namespace zuv
