// The sample carrier's quoting: reads an ACORD personal auto quote request, checks the
// agency's sign-on, rates it with a small made-up table and answers with an ACORD quote
// response that names the insured and lists every amount of the premium (each vehicle, each
// driver's surcharge). Each quote also gets an HTML page of its own, linked from the response.
// A page's address is 128 random bits, not the quote number, because the page names the
// insured: only whoever got the answer can find it. The newest pages are kept, a fixed number
// of them; the oldest is dropped when another quote comes.
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "service_answer.h"

namespace sample {

class TQuoteDesk {
 public:
  // agencyPassword: what the request's SignonPswd/CustPswd/Pswd must hold; keptPages: how
  // many of the newest quote pages stay (at least one).
  TQuoteDesk(std::string agencyPassword, std::size_t keptPages)
      : FAgencyPassword(std::move(agencyPassword)), FKeptPages(keptPages == 0 ? 1 : keptPages) {}

  // The answer to a POSTed quote request; baseUrl ("http://host:port") makes the page link,
  // baseUrl + "/quotes/" + the page's address.
  TServiceAnswer Quote(std::string_view body, const std::string& baseUrl);
  // The page at that address (the part after "/quotes/"), while it is kept.
  std::optional<std::string> QuotePage(const std::string& address) const;

 private:
  struct TPage {
    std::string address;
    std::string html;
  };

  std::string FAgencyPassword;
  std::size_t FKeptPages;
  mutable std::mutex FMutex;
  int FLastNumber = 0;
  std::deque<TPage> FPages;  // oldest first
};

}  // namespace sample
