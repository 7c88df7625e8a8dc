// The text of the exception an action raises, for the tests that compare error messages.
#pragma once

#include <exception>
#include <string>
#include <utility>

namespace zuv {

// The message of the exception that `action` raises; "(no exception)" when it returns.
template <class Action>
std::string MessageOf(Action&& action) {
  try {
    std::forward<Action>(action)();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no exception)";
}

}  // namespace zuv
