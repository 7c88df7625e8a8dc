// What the engine tests share: an engine with a private temporary folder, statements and
// routines run through it, and the text of the error they raise.
#pragma once

#include <gtest/gtest.h>

#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "support/temp_dir.h"

namespace zuv {

// The message of the error that `action` raises; "(no error)" when it raises none.
template <class Action>
std::string ErrorMessageOf(Action&& action) {
  try {
    std::forward<Action>(action)();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no error)";
}

// Runs a routine of the engine's system set with the arguments as they are (no statement
// quoting in the way); "(not registered)" for a name the set does not know.
std::string CallSystemRoutine(Tzuv_cpI& engine, const std::string& name,
                              std::vector<std::string> args);

// An engine whose temporary folder is a fresh folder, made under the given process command
// line.
class EngineFixture : public ::testing::Test {
 protected:
  explicit EngineFixture(const std::string& commandLine = "prog");

  std::string Resolve(const std::string& statement) { return engine_->ResolveStatement(statement); }
  // The message of the error that resolving the statement raises.
  std::string Error(const std::string& statement) {
    return ErrorMessageOf([&] { Resolve(statement); });
  }
  std::string Call(const std::string& name, std::vector<std::string> args) {
    return CallSystemRoutine(*engine_, name, std::move(args));
  }
  std::string CallError(const std::string& name, std::vector<std::string> args) {
    return ErrorMessageOf([&] { Call(name, std::move(args)); });
  }

  testsupport::TempDir dir_;
  testsupport::ScopedEnv tmp_;
  std::unique_ptr<Tzuv_cpI> engine_;
};

}  // namespace zuv
