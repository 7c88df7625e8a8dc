/*
 * Builds the carrier answers that the tests hand over: a quote document, and its bytes in a chosen
 * encoding with an optional mark and declaration.
 */
#include "support/answer_encodings.h"

namespace e2e {

std::string EncodedDocument(const std::string& xml, const TDocumentEncoding& encoding) {
  const std::string declaration = *encoding.declaration
                                      ? std::string("<?xml version=\"1.0\" encoding=\"") + encoding.declaration + "\"?>\n"
                                      : std::string();
  // The mark is put in front unconverted, since it is already the encoding's own bytes. The
  // declaration is converted together with the document so that both share one encoding. For the
  // first UTF-16LE entry, that is FF FE followed by the UTF-16LE text of the declaration naming
  // UTF-16 and then the document.
  return encoding.mark + TextIn(declaration + xml, encoding.charset);
}

std::string AcordQuoteAnswer() {
  // Every non-ASCII letter exists in ISO-8859-1, so the ISO-8859-1 and windows-1252 encodings can
  // carry this answer unchanged.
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
