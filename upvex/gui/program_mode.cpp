/*
 * Classifies a start of the program and rewrites its command line. The mode follows from the
 * program path. An action file is recognised by its name, by existing and by a marker in its
 * content. Upload parameters get relative file paths made absolute, then are written back into the
 * process command line behind its first word.
 */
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
  // The cheap name and existence tests come first, so the file is read only when both pass.
  if (platform::utf8::AsciiUpperCase(file).find(".ZUVX") == std::string::npos) return false;
  if (!platform::FileExists(file)) return false;
  try {
    return platform::ReadFileBytes(file).find("<Action>vnintegration</Action>") !=
           std::string::npos;
  } catch (const std::exception&) {
    return false;
  }
}

bool IsIntegrationActionFile() { return IsIntegrationActionFile(platform::ProcessParameters()); }

std::vector<std::string> UploadParametersFromStartFolder(const std::vector<std::string>& parameters) {
  constexpr std::string_view kFilePair = "file=";
  std::vector<std::string> anchored;
  anchored.reserve(parameters.size());
  for (const std::string& parameter : parameters) {
    const std::string_view name = std::string_view(parameter).substr(0, kFilePair.size());
    // For "File=a.zuvx" the name is "File=" and the value "a.zuvx"; a parameter shorter than five
    // characters becomes the whole name with an empty value and never matches.
    const std::string_view value = std::string_view(parameter).substr(name.size());
    if (platform::NamesExistingFile(parameter))
      anchored.push_back(platform::CommandLinePath(parameter));
    else if (platform::utf8::SameTextAscii(name, kFilePair) && !value.empty())
      anchored.push_back(std::string(name) + platform::CommandLinePath(value));
    else
      anchored.push_back(parameter);
  }
  return anchored;
}

void AnchorUploadPathsToStartFolder() {
  const std::vector<std::string> parameters = platform::ProcessParameters();
  std::vector<std::string> anchored = UploadParametersFromStartFolder(parameters);
  // When no parameter changed, the process command line is left exactly as it was.
  if (anchored == parameters) return;
  const std::vector<std::string> words = platform::SplitCommandLine(platform::ProcessCommandLine());
  // The parameter list leaves out the program, so its first word is put back before joining.
  anchored.insert(anchored.begin(), words.empty() ? std::string() : words.front());
  platform::SetProcessCommandLine(platform::JoinCommandLine(anchored));
}

bool NobodySeesTheRun() {
  return tk::NoDisplay() && dynamic_cast<platform::HeadlessDialogService*>(&platform::Dialogs());
}

}  // namespace zuv
