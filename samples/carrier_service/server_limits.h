// The limits of the sample service's HTTP server, which keep slow, idle or too many clients
// from holding what the others need.
#pragma once

#include <chrono>
#include <cstddef>

#include "request_scanner.h"

namespace sample {

struct TServerLimits {
  std::chrono::milliseconds requestReadTimeout{10000};  // a whole request, from its first byte
  std::chrono::milliseconds idleTimeout{5000};          // waiting for the next request
  std::chrono::milliseconds writeTimeout{5000};         // the longest a client may take none of its answer
  std::chrono::milliseconds lingerTime{2000};           // taking what a refused client still sends
  std::size_t requestsPerConnection = 5;
  std::size_t workers = 64;                  // requests answered at once
  std::size_t connectionsPerAddress = 512;   // open connections of one client address
  std::size_t bufferedBytes = 64 * 1024 * 1024;  // requests still arriving, all connections together
  TRequestSizeLimits sizes;
};

}  // namespace sample
