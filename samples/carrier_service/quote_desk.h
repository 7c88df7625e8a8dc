// The sample carrier's quoting: reads an ACORD personal auto quote request, checks the
// agency's sign-on, rates it with a small made-up table and answers with an ACORD quote
// response that names the insured and lists every amount of the premium (each vehicle, each
// driver's surcharge). Each quote also gets an HTML page of its own, linked from the response.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "service_answer.h"

namespace sample {

class TQuoteDesk {
 public:
  // agencyPassword: what the request's SignonPswd/CustPswd/Pswd must hold.
  explicit TQuoteDesk(std::string agencyPassword) : FAgencyPassword(std::move(agencyPassword)) {}

  // The answer to a POSTed quote request; baseUrl ("http://host:port") makes the page link.
  TServiceAnswer Quote(std::string_view body, const std::string& baseUrl);
  // The page of an issued quote, when there is one of that number.
  std::optional<std::string> QuotePage(const std::string& number) const;

 private:
  std::string FAgencyPassword;
  mutable std::mutex FMutex;
  int FLastNumber = 0;
  std::map<std::string, std::string> FPages;
};

}  // namespace sample
