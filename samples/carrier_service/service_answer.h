// One HTTP answer of the sample service, independent of the server library.
#pragma once

#include <string>

namespace sample {

struct TServiceAnswer {
  int status = 200;
  std::string contentType = "text/plain; charset=utf-8";
  std::string body;
};

inline TServiceAnswer PlainAnswer(int status, std::string text) {
  return {status, "text/plain; charset=utf-8", std::move(text)};
}

}  // namespace sample
