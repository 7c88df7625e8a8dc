#include "support/answer_encodings.h"

#include <iconv.h>

#include <memory>
#include <stdexcept>

namespace e2e {

namespace {

struct IconvClose {
  void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};

}  // namespace

std::string TextIn(const std::string& utf8, const std::string& charset) {
  const iconv_t cd = iconv_open(charset.c_str(), "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no converter for " + charset);
  const std::unique_ptr<void, IconvClose> handle(cd);
  std::string out(utf8.size() * 4, '\0');
  char* in = const_cast<char*>(utf8.data());
  std::size_t inLeft = utf8.size();
  char* next = out.data();
  std::size_t room = out.size();
  if (iconv(cd, &in, &inLeft, &next, &room) == static_cast<std::size_t>(-1))
    throw std::runtime_error("not in " + charset + ": " + utf8);
  out.resize(out.size() - room);
  return out;
}

std::string EncodedDocument(const std::string& xml, const TDocumentEncoding& encoding) {
  const std::string declaration = *encoding.declaration
                                      ? std::string("<?xml version=\"1.0\" encoding=\"") + encoding.declaration + "\"?>\n"
                                      : std::string();
  return encoding.mark + TextIn(declaration + xml, encoding.charset);
}

std::string AcordQuoteAnswer() {
  return "<ACORD><SignonRs><Status><StatusCd>0</StatusCd></Status></SignonRs><InsuranceSvcRs>"
         "<PersAutoPolicyQuoteInqRs><MsgStatus><MsgStatusCd>Success</MsgStatusCd></MsgStatus>"
         "<InsuredOrPrincipal><GeneralPartyInfo><NameInfo><PersonName><GivenName>José</GivenName>"
         "<Surname>Müller</Surname></PersonName></NameInfo></GeneralPartyInfo></InsuredOrPrincipal>"
         "<PersPolicy><QuoteInfo><CompanysQuoteNumber>Q-ÄÖÜ-7</CompanysQuoteNumber></QuoteInfo>"
         "<ContractTerm><EffectiveDt>2027-01-01</EffectiveDt></ContractTerm>"
         "<CurrentTermAmt><Amt>1234.50</Amt></CurrentTermAmt></PersPolicy>"
         "<PersAutoLineBusiness><PersVeh id=\"V1\"><ModelYear>2019</ModelYear><Manufacturer>Citroën</Manufacturer>"
         "<Model>C4</Model><FullTermAmt><Amt>1234.50</Amt></FullTermAmt></PersVeh></PersAutoLineBusiness>"
         "</PersAutoPolicyQuoteInqRs></InsuranceSvcRs></ACORD>\n";
}

}  // namespace e2e
