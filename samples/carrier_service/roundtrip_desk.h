// The online rater's side of the round trip, as the sample service plays it: takes the
// service request file that the integration mode wrote (root VantoraService, parameters and
// the agency's data line), accepts it under a new quote number and answers with the result
// line that the client writes to the rater's result file.
#pragma once

#include <mutex>
#include <string_view>

#include "service_answer.h"

namespace sample {

class TRoundTripDesk {
 public:
  TServiceAnswer Receive(std::string_view body);

 private:
  std::mutex FMutex;
  int FLastNumber = 0;
};

}  // namespace sample
