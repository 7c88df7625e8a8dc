// Event handlers run from Qt's event loop, which must not see exceptions: an exception that
// leaves a handler goes to the application's central handler and the program goes on.
#pragma once

#include <exception>

namespace tk {

void ReportHandlerException(const std::exception& error);
void ReportUnknownHandlerException();

template <class F>
void Guarded(F&& handler) {
  try {
    handler();
  } catch (const std::exception& error) {
    ReportHandlerException(error);
  } catch (...) {
    ReportUnknownHandlerException();
  }
}

}  // namespace tk
