/*
 * Answers a personal auto quote inquiry sent as an ACORD XML document, and later serves each
 * issued quote as an HTML page. Quote parses the request, checks the agency's sign-on against
 * FAgencyPassword, reads the insured, vehicles and drivers into a TQuote, and rates it with a
 * made-up table. It then numbers the quote, stores an HTML page for it under a random
 * 32-hex-character address, and answers an ACORD response that lists each amount and the page's
 * URL. QuotePage looks that page up by its address. FMutex guards the shared quote counter and
 * page list, so both methods may run on several threads at once, and only the newest FKeptPages
 * pages are kept.
 */
#include "quote_desk.h"

#include <openssl/rand.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <vector>

#include "request_signature.h"
#include "sample_xml.h"

namespace sample {

namespace {

// The quote inquiry's path below the ACORD root; Quote also uses it to find the inquiry's own
// RqUID.
constexpr const char* kQuoteRq = "InsuranceSvcRq/PersAutoPolicyQuoteInqRq";
constexpr const char* kPersonName = "GeneralPartyInfo/NameInfo/PersonName";

struct TVehicle {
  std::string id, make, model, year;
  double premium = 0;
};

struct TDriver {
  std::string id, givenName, surname, birthDate;
  double surcharge = 0;
};

struct TQuote {
  std::string number, insuredGiven, insuredSurname, city, state, lob, effective;
  std::vector<TVehicle> vehicles;
  std::vector<TDriver> drivers;
  double total = 0;
};

// The year in a date's first four characters, else `fallback` for a shorter or non-numeric text;
// stoi reads leading digits only, so "20-1..." gives 20.
int YearOf(const std::string& date, int fallback) {
  if (date.size() < 4) return fallback;
  try {
    return std::stoi(date.substr(0, 4));
  } catch (const std::exception&) {
    return fallback;
  }
}

// The current year in UTC, not local time, so it cannot differ from one host to another.
int CurrentYear() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  return parts.tm_year + 1900;
}

// Two decimals with no currency sign or thousands separator: 730 gives "730.00".
std::string Money(double amount) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", amount);
  return text;
}

// Joins the names with one space and leaves out whichever is empty; both empty gives an empty
// name.
std::string FullName(const std::string& given, const std::string& surname) {
  return given.empty() ? surname : surname.empty() ? given : given + " " + surname;
}

std::string GivenName(xmlNode* party) { return Text(party, std::string(kPersonName) + "/GivenName"); }
std::string Surname(xmlNode* party) { return Text(party, std::string(kPersonName) + "/Surname"); }

void SetPersonName(xmlNode* parent, const std::string& given, const std::string& surname) {
  SetText(parent, std::string(kPersonName) + "/GivenName", given);
  SetText(parent, std::string(kPersonName) + "/Surname", surname);
}

// A made-up rating table: newer cars cost more to cover, drivers under 25 and over 74 carry
// a surcharge.
void Rate(TQuote& quote) {
  // Ages are counted against the effective year; an effective date that cannot be read falls back
  // to the current UTC year.
  const int year = YearOf(quote.effective, CurrentYear());
  quote.total = 0;
  for (TVehicle& v : quote.vehicles) {
    const int age = std::max(0, year - YearOf(v.year, year));
    // A vehicle three years older than the effective year costs 520 + 30 × 7 = 730. One ten or
    // more years old costs 520. A vehicle with a later or unreadable year counts as age 0 and
    // costs 820.
    v.premium = 520.0 + 30.0 * std::max(0, 10 - age);
    quote.total += v.premium;
  }
  for (TDriver& d : quote.drivers) {
    // A driver with no readable birth date falls back to age 40, so no surcharge applies.
    const int age = year - YearOf(d.birthDate, year - 40);
    // Age 24 adds 380, age 75 adds 120, and ages 25 to 74 add nothing.
    d.surcharge = age < 25 ? 380.0 : age > 74 ? 120.0 : 0.0;
    quote.total += d.surcharge;
  }
}

TQuote ReadQuote(xmlNode* rq) {
  TQuote quote;
  xmlNode* insured = Find(rq, "InsuredOrPrincipal");
  quote.insuredGiven = GivenName(insured);
  quote.insuredSurname = Surname(insured);
  quote.city = Text(insured, "GeneralPartyInfo/Addr/City");
  quote.state = Text(insured, "GeneralPartyInfo/Addr/StateProvCd");
  quote.lob = Text(rq, "PersPolicy/LOBCd");
  quote.effective = Text(rq, "PersPolicy/ContractTerm/EffectiveDt");
  xmlNode* line = Find(rq, "PersAutoLineBusiness");
  for (xmlNode* v : Children(line, "PersVeh"))
    quote.vehicles.push_back({Attribute(v, "id"), Text(v, "Manufacturer"), Text(v, "Model"),
                              Text(v, "ModelYear")});
  for (xmlNode* d : Children(line, "PersDriver"))
    quote.drivers.push_back({Attribute(d, "id"), GivenName(d), Surname(d), Text(d, "DriverInfo/PersonInfo/BirthDt")});
  Rate(quote);
  return quote;
}

// Every text taken from the request is HTML-escaped; the amounts come from Money and hold only
// digits and a point.
std::string QuotePageHtml(const TQuote& q) {
  std::string rows;
  for (const TVehicle& v : q.vehicles)
    rows += "<tr><td>" + HtmlEscape(v.year + " " + v.make + " " + v.model) + "</td><td class=\"amt\">" +
            Money(v.premium) + "</td></tr>\n";
  // Only drivers who carry a surcharge get a row, so the rows add up to the total shown below
  // them.
  for (const TDriver& d : q.drivers)
    if (d.surcharge > 0)
      rows += "<tr><td>Driver surcharge: " + HtmlEscape(FullName(d.givenName, d.surname)) +
              "</td><td class=\"amt\">" + Money(d.surcharge) + "</td></tr>\n";
  return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Quote " + HtmlEscape(q.number) +
         "</title>\n<style>body{font-family:Arial,sans-serif;margin:24px;color:rgb(30,40,60)}"
         "table{border-collapse:collapse}td{padding:4px 12px;border-bottom:1px solid rgb(200,205,215)}"
         ".amt{text-align:right}</style></head>\n<body><h1>Sample Mutual Insurance</h1>\n"
         "<h2>Personal auto quote " + HtmlEscape(q.number) + "</h2>\n<p>Insured: " +
         HtmlEscape(FullName(q.insuredGiven, q.insuredSurname)) + ", " + HtmlEscape(q.city) + " " + HtmlEscape(q.state) +
         "<br>Effective: " + HtmlEscape(q.effective) + "</p>\n<table>\n" + rows +
         "<tr><td><b>Annual premium</b></td><td class=\"amt\"><b>" + Money(q.total) +
         "</b></td></tr>\n</table>\n<p>This is a sample quote from a local test service.</p>\n"
         "</body></html>\n";
}

void SignonStatus(xmlNode* root, const char* code, const char* description) {
  SetText(root, "SignonRs/Status/StatusCd", code);
  SetText(root, "SignonRs/Status/StatusDesc", description);
  SetText(root, "SignonRs/ServerDt", IsoUtc(std::chrono::system_clock::now()));
  SetText(root, "SignonRs/CustLangPref", "en-US");
}

// Copies the request's RqUIDs into the response and always marks the service as successful. Only
// the inquiry's own message status tells acceptance from rejection. Returns the inquiry response
// element for the caller to fill.
xmlNode* QuoteResponse(xmlNode* root, xmlNode* request, const char* msgCode,
                       const char* msgDescription) {
  SetText(root, "InsuranceSvcRs/RqUID", Text(request, "InsuranceSvcRq/RqUID"));
  SetText(root, "InsuranceSvcRs/Status/StatusCd", "0");
  SetText(root, "InsuranceSvcRs/Status/StatusDesc", "Success");
  xmlNode* rs = Make(root, "InsuranceSvcRs/PersAutoPolicyQuoteInqRs");
  SetText(rs, "RqUID", Text(request, std::string(kQuoteRq) + "/RqUID"));
  SetText(rs, "MsgStatus/MsgStatusCd", msgCode);
  SetText(rs, "MsgStatus/MsgStatusDesc", msgDescription);
  return rs;
}

// 128 random bits as 32 lower-case hexadecimal characters.
std::string UnguessableAddress() {
  unsigned char bits[16];
  // A failure of the random source throws out of Quote rather than giving a predictable page
  // address.
  if (RAND_bytes(bits, sizeof bits) != 1) throw std::runtime_error("No random bits for a quote page's address.");
  static constexpr char kHex[] = "0123456789abcdef";
  std::string address;
  for (unsigned char b : bits) {
    // The high four bits come first, so the byte 0xa3 becomes "a3".
    address += kHex[b >> 4];
    address += kHex[b & 0x0f];
  }
  return address;
}

// Every XML answer is status 200, refusals and rejections included; those are told inside the
// document.
TServiceAnswer XmlAnswer(xmlDoc* doc) { return {200, kXmlAnswerType, Serialize(doc)}; }

}  // namespace

TServiceAnswer TQuoteDesk::Quote(std::string_view body, const std::string& baseUrl) {
  XmlDoc request = ParseXml(body);
  xmlNode* rqRoot = request ? xmlDocGetRootElement(request.get()) : nullptr;
  // Only a document that cannot be parsed, or whose root is not ACORD, gets an HTTP error.
  if (rqRoot == nullptr || std::string_view(reinterpret_cast<const char*>(rqRoot->name)) != "ACORD")
    return PlainAnswer(400, "The request is not an ACORD document.");

  XmlDoc answer = NewDocument("ACORD");
  xmlNode* root = xmlDocGetRootElement(answer.get());
  const std::string login = Text(rqRoot, "SignonRq/SignonPswd/CustId/CustLoginId");
  const std::string password = Text(rqRoot, "SignonRq/SignonPswd/CustPswd/Pswd");
  // An empty login or a wrong password is refused with only the sign-on status; no InsuranceSvcRs
  // is written and nothing is rated or numbered.
  if (login.empty() || password != FAgencyPassword) {
    SignonStatus(root, "1740", "The agency's sign-on was refused: unknown agency code or wrong password.");
    return XmlAnswer(answer.get());
  }
  SignonStatus(root, "0", "Success");

  xmlNode* rq = Find(rqRoot, kQuoteRq);
  if (rq == nullptr) {
    QuoteResponse(root, rqRoot, "Rejected", "The request holds no personal auto quote inquiry.");
    return XmlAnswer(answer.get());
  }
  TQuote quote = ReadQuote(rq);
  // A quote with no vehicle is rejected before it takes a number, so such requests leave no gaps
  // in the numbering.
  if (quote.vehicles.empty()) {
    QuoteResponse(root, rqRoot, "Rejected", "The quote request names no vehicle.");
    return XmlAnswer(answer.get());
  }
  {
    // The counter is raised under the lock, so concurrent quotes get distinct numbers. The 7th
    // quote becomes "SMQ-00007", and numbers past 99999 grow longer than five digits.
    std::lock_guard<std::mutex> lock(FMutex);
    char number[32];
    std::snprintf(number, sizeof number, "SMQ-%05d", ++FLastNumber);
    quote.number = number;
  }
  const std::string address = UnguessableAddress();
  TPage page{address, QuotePageHtml(quote)};
  {
    std::lock_guard<std::mutex> lock(FMutex);
    // The oldest page is dropped to make room, so its address stops being served once FKeptPages
    // newer quotes have been issued.
    if (FPages.size() >= FKeptPages) FPages.pop_front();
    FPages.push_back(std::move(page));
  }

  xmlNode* rs = QuoteResponse(root, rqRoot, "Success", "Quote issued.");
  SetText(rs, "PersPolicy/QuoteInfo/CompanysQuoteNumber", quote.number);
  SetText(rs, "PersPolicy/LOBCd", quote.lob);
  SetText(rs, "PersPolicy/ContractTerm/EffectiveDt", quote.effective);
  SetText(rs, "PersPolicy/CurrentTermAmt/Amt", Money(quote.total));
  SetPersonName(Make(rs, "InsuredOrPrincipal"), quote.insuredGiven, quote.insuredSurname);
  xmlNode* line = Make(rs, "PersAutoLineBusiness");
  for (const TVehicle& v : quote.vehicles) {
    xmlNode* veh = Append(line, "PersVeh");
    if (!v.id.empty())
      xmlSetProp(veh, reinterpret_cast<const xmlChar*>("id"), reinterpret_cast<const xmlChar*>(v.id.c_str()));
    SetText(veh, "Manufacturer", v.make);
    SetText(veh, "Model", v.model);
    SetText(veh, "ModelYear", v.year);
    SetText(veh, "FullTermAmt/Amt", Money(v.premium));
  }
  // Every amount of the total is listed: the vehicles above, the drivers' surcharges here.
  for (const TDriver& d : quote.drivers) {
    if (d.surcharge <= 0) continue;
    xmlNode* driver = Append(line, "PersDriver");
    if (!d.id.empty())
      xmlSetProp(driver, reinterpret_cast<const xmlChar*>("id"), reinterpret_cast<const xmlChar*>(d.id.c_str()));
    SetPersonName(driver, d.givenName, d.surname);
    SetText(driver, "CreditOrSurcharge/CreditSurchargeCd", "DriverAge");
    SetText(driver, "CreditOrSurcharge/NumericValue/FormatCurrencyAmt/Amt", Money(d.surcharge));
  }
  // This URL is the page's only way in: QuotePage finds the page by the random part after
  // "/quotes/".
  SetText(rs, "com.samplemutual_QuoteURL", baseUrl + "/quotes/" + address);
  return XmlAnswer(answer.get());
}

std::optional<std::string> TQuoteDesk::QuotePage(const std::string& address) const {
  std::lock_guard<std::mutex> lock(FMutex);
  // A linear search through the kept pages. An address never issued, or one whose page was pushed
  // out, gives nullopt.
  const auto page =
      std::find_if(FPages.begin(), FPages.end(), [&](const TPage& p) { return p.address == address; });
  if (page == FPages.end()) return std::nullopt;
  return page->html;
}

}  // namespace sample
