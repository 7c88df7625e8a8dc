// Exceptions of the platform layer. Exception is the general exception that the rest of the
// system raises with a formatted English message; the others mirror the class library's
// conversion and file-stream errors so that callers can tell them apart.
#pragma once

#include <stdexcept>
#include <string>

namespace platform {

class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

// A text that does not convert to a number or a date.
class ConvertError : public Exception {
 public:
  using Exception::Exception;
};

// A file that cannot be opened, created, read or written.
class FileError : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace platform
