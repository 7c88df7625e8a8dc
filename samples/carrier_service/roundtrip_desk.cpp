/*
 * Answers one service request body: it parses the XML, checks that the root is VantoraService,
 * reads the vendorId parameter and the InputStream text, and builds a VantoraServiceRs answer.
 * Every accepted request takes the next number from a counter that all calls share under the
 * mutex. A rejected request takes no number.
 */
#include "roundtrip_desk.h"

#include <cstdio>
#include <string>

#include "sample_xml.h"

namespace sample {

namespace {

// The value of the first "name=value" parameter of that name.
std::string Parameter(xmlNode* root, std::string_view name) {
  // For "vendorId" the prefix is "vendorId=", so "vendorId=ACME" yields "ACME". A missing
  // Parameters element reaches Children as nullptr, which gives an empty list and so an empty
  // result.
  const std::string prefix = std::string(name) + "=";
  for (xmlNode* p : Children(Find(root, "Parameters"), "Parameter")) {
    const std::string text = Text(p, "");
    if (text.starts_with(prefix)) return text.substr(prefix.size());
  }
  return {};
}

// Answers HTTP 200 even when it rejects the request; the outcome is carried in StatusCd.
TServiceAnswer Status(xmlDoc* doc, const char* code, const char* description) {
  xmlNode* root = xmlDocGetRootElement(doc);
  SetText(root, "Status/StatusCd", code);
  SetText(root, "Status/StatusDesc", description);
  return {200, kXmlAnswerType, Serialize(doc)};
}

}  // namespace

TServiceAnswer TRoundTripDesk::Receive(std::string_view body) {
  XmlDoc request = ParseXml(body);
  xmlNode* root = request ? xmlDocGetRootElement(request.get()) : nullptr;
  // An empty body or malformed XML gives a null document and so this plain 400.
  if (root == nullptr || std::string_view(reinterpret_cast<const char*>(root->name)) != "VantoraService")
    return PlainAnswer(400, "The request is not a VantoraService request.");

  XmlDoc answer = NewDocument("VantoraServiceRs");
  const std::string vendor = Parameter(root, "vendorId");
  const std::string data = Text(root, "InputStream");
  if (vendor.empty()) return Status(answer.get(), "1", "The service request names no vendor.");
  if (data.empty()) return Status(answer.get(), "1", "The service request holds no agency data.");

  char number[32];
  {
    std::lock_guard<std::mutex> lock(FMutex);
    // Incrementing under the lock gives concurrent calls distinct numbers; the third accepted
    // request gets "QZT-00003".
    std::snprintf(number, sizeof number, "QZT-%05d", ++FLastNumber);
  }
  xmlNode* rs = xmlDocGetRootElement(answer.get());
  SetText(rs, "VendorId", vendor);
  SetText(rs, "DataFlow", Parameter(root, "dataFlow"));
  SetText(rs, "QuoteNumber", number);
  // With vendor ACME and 12 bytes of trimmed data: "QZT|QZT-00001|ACME|ACCEPTED|12 characters
  // received".
  SetText(rs, "ResultLine", std::string("QZT|") + number + "|" + vendor + "|ACCEPTED|" +
                                std::to_string(data.size()) + " characters received");
  return Status(answer.get(), "0", "Accepted");
}

}  // namespace sample
