// Waiting in the main thread while the window toolkit goes on processing events.
#pragma once

#include <chrono>

namespace zuv {

// Lets pending events run once.
void ProcessMessagesOnce();
// Processes events for `duration`, then returns.
void PumpFor(std::chrono::milliseconds duration);

}  // namespace zuv
