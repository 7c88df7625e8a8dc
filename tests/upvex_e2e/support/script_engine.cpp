/*
 * Runs the shipped Upvex.xml of a rater folder on an engine that has the XML and HTTP routine
 * sets. The constructor sets the request-signing key before any script runs, runs Startup, and
 * then sets UIDefFilePath; the destructor sets the key back to empty. Variables are read and
 * written through the engine's parser. LoadSettings reads the layered settings and publishes them
 * as run variables.
 */
#include "support/script_engine.h"

#include <algorithm>
#include <vector>

#include "engine/parser.h"
#include "engine/request_signing.h"
#include "foundation/scrambler.h"
#include "foundation/settings.h"
#include "platform/utf8.h"
#include "rater_settings.h"

namespace e2e {

ShippedScriptEngine::ShippedScriptEngine(const RaterFolder& rater)
    : rater_(rater),
      engine_(std::make_unique<zuv::Tzuv_cpI>()),
      xml_(std::make_unique<zuv::TzuvXML_cpIII>()),
      http_(std::make_unique<zuv::TzuvHTTP_cpIII>()) {
  // The program takes its key from its settings before it runs any script.
  zuv::SetRequestSigningKey(sample::ReadRaterSigningKey(rater.Path()));
  // The sets are registered as raw pointers; the unique_ptr members keep them alive, which is why
  // the destructor orders the resets.
  engine_->AddInterface(xml_.get());
  engine_->AddInterface(http_.get());
  // The file name must be set before Run, which picks its module from this file.
  engine_->SetFileName(rater.DataFile("Upvex.xml"));
  Run("Startup");
  // Set after Startup, so this value replaces any that Startup assigned.
  SetVar("UIDefFilePath", rater.Path() + "Data");
}

ShippedScriptEngine::~ShippedScriptEngine() {
  // The sets are freed before the engine that holds them.
  http_.reset();
  xml_.reset();
  engine_.reset();
  zuv::SetRequestSigningKey("");
}

void ShippedScriptEngine::LoadSettings(const std::string& sectionFormat, const std::string& carrier) {
  zuv::TSettingsObj settings;
  settings.SetStorageType(zuv::stXML);
  settings.SetFileNameBase(rater_.Path() + "Data/Upvex");
  std::string section = sectionFormat;
  // Only the first "%s" is replaced; for example, "Carriers/%s" with SAMPLE gives
  // "Carriers/SAMPLE".
  section.replace(section.find("%s"), 2, carrier);
  std::vector<std::string> names, appNames;
  // Default-scope names come first, followed by application-scope names not already listed, so
  // each name is published once and in that order.
  settings.ReadSectionsByScope(section, zuv::ssDefault, false, names);
  settings.ReadSectionsByScope(section, zuv::ssApplication, false, appNames);
  for (const std::string& name : appNames)
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  for (const std::string& name : names) {
    const std::string scope = platform::utf8::AsciiUpperCase(settings.ReadString(section + "/" + name, "SCOPE"));
    // The scope is uppercased before the comparison, so "app" counts; an item without one of the
    // three scopes is skipped.
    if (scope != "DEF" && scope != "APP" && scope != "USR") continue;
    const std::string options =
        platform::utf8::AsciiUpperCase(settings.ReadString(section + "/" + name, "OPTIONS"));
    std::string value = settings.ReadString(section, name);
    // Unscrambling comes before resolving, so the resolver sees plain text.
    if (options.find("ENCRYPTED") != std::string::npos) value = zuv::DecryptText(value);
    if (options.find("RESOLVE") != std::string::npos) value = engine_->ResolveStatement(value);
    SetVar(name, value);
  }
}

void ShippedScriptEngine::Run(const std::string& module) {
  engine_->SetInstructionPath(module);
  engine_->Run();
}

std::string ShippedScriptEngine::ErrorOf(const std::string& module) {
  try {
    // Only std::exception is caught; anything else thrown passes through.
    Run(module);
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no error)";
}

std::string ShippedScriptEngine::Var(const std::string& name) { return engine_->Parser().GetVariable(name); }

void ShippedScriptEngine::SetVar(const std::string& name, const std::string& value) {
  engine_->Parser().SetVariable(name, value);
}

}  // namespace e2e
