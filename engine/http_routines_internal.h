// Shared by the HTTP routine set's source files.
#pragma once

#include <exception>
#include <string>

namespace zuv::http_detail {

// The routine's work, or the failure's message as its result.
template <class F>
std::string MessageOnFailure(F&& work) {
  try {
    return work();
  } catch (const std::exception& e) {
    return e.what();
  }
}

}  // namespace zuv::http_detail
