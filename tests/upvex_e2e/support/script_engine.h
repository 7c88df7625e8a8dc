// The shipped instruction file on an engine with the routine sets that work without the
// window (system, string, XML and HTTP), for the modules of the carriers that build, sign
// and send requests and read the answers.
#pragma once

#include <memory>
#include <string>

#include "engine/engine.h"
#include "engine/http_routines.h"
#include "engine/xml_routines.h"
#include "support/rater_folder.h"

namespace e2e {

class ShippedScriptEngine {
 public:
  // Runs the file's Startup module; the selection values are the rater folder's.
  explicit ShippedScriptEngine(const RaterFolder& rater);
  ~ShippedScriptEngine();

  // Publishes the settings of section Format(sectionFormat, carrier) the way the upload
  // routines load them: every item with a SCOPE, its layered value unscrambled when
  // ENCRYPTED and resolved when RESOLVE, as a run variable of its name.
  void LoadSettings(const std::string& sectionFormat, const std::string& carrier);

  void Run(const std::string& module);
  std::string Resolve(const std::string& statement) { return engine_->ResolveStatement(statement); }
  // The message of the error that running the module raises; "(no error)" without one.
  std::string ErrorOf(const std::string& module);

  std::string Var(const std::string& name);
  void SetVar(const std::string& name, const std::string& value);

 private:
  const RaterFolder& rater_;
  std::unique_ptr<zuv::Tzuv_cpI> engine_;
  std::unique_ptr<zuv::TzuvXML_cpIII> xml_;
  std::unique_ptr<zuv::TzuvHTTP_cpIII> http_;
};

}  // namespace e2e
