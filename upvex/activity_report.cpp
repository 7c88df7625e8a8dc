/*
 * Builds and posts activity reports. ReadActivityService gives the service address and the
 * decrypted sign-on password. BuildLogEntry makes the inner UniversalLogger document, and
 * BuildActivityReport serialises it into the InputStream of an outer sign-on document.
 * PostActivityReport sends that document by POST and waits for the answer. ReportException and
 * ReportOneWayExport each decide which values fill the entry's Message, Data1 to Data4 and
 * DataDetail slots.
 */
#include "upvex/activity_report.h"

#include <fmt/format.h>

#include "engine/http_request_object.h"
#include "foundation/logger.h"
#include "foundation/scrambler.h"
#include "foundation/settings.h"
#include "foundation/str_utils.h"
#include "foundation/xml_document.h"
#include "foundation/xml_node.h"
#include "foundation/xml_paths.h"
#include "platform/utf8.h"

namespace zuv {

TActivityService ReadActivityService(TSettingsObj& settings) {
  TActivityService service;
  service.address = settings.ReadString(kActivitySection, "ActivityURI");
  if (service.address.empty()) {
    const std::string host = settings.ReadString(kActivitySection, "ActivityHost");
    if (!host.empty()) service.address = "https://" + host + std::string(kActivityServicePath);
  }
  // Stored in the scrambler's form, as the settings keep every secret.
  service.password = DecryptText(settings.ReadString(kActivitySection, "ActivityPassword"));
  return service;
}

std::string BuildLogEntry(std::string_view message, std::string_view data1,
                          std::string_view data2, std::string_view data3,
                          std::string_view data4, std::string_view detail) {
  TzuvXMLDocument doc;
  doc.StringToDOM(MakeXMLShell(kUtf8XmlHeader, "UniversalLogger"));
  TzuvXMLNode* entry = AppendElement(doc, doc.DocumentElement(), "LogEntry");
  AppendElement(doc, entry, "Source", "QUORIN");
  AppendElement(doc, entry, "Message", message);
  // Data elements are numbered by position, not by count: with data2 empty and the rest set, the
  // entry holds Data1, Data3 and Data4.
  const std::string_view data[] = {data1, data2, data3, data4};
  for (int i = 0; i < 4; ++i) {
    if (!data[i].empty()) AppendElement(doc, entry, fmt::format("Data{}", i + 1), data[i]);
  }
  if (!detail.empty()) {
    // The detail goes into a CDATA section, so characters such as < and & in it stay as written
    // inside the section.
    TzuvXMLNode* element = AppendElement(doc, entry, "DataDetail");
    element->AppendChild(doc.DomDocument()->CreateXMLCDATASection(detail));
  }
  return doc.DOMToString();
}

std::string BuildActivityReport(std::string_view password, std::string_view p1,
                                std::string_view p2, std::string_view p3, std::string_view p4,
                                std::string_view p5) {
  // The whole log entry becomes one serialised document, placed as the text of InputStream, so the
  // outer document carries an XML document inside a text element; p5 lands in DataDetail.
  const std::string entry = BuildLogEntry("Integration Activity", p1, p2, p3, p4, p5);
  TzuvXMLDocument doc;
  doc.StringToDOM(MakeXMLShell(kUtf8XmlHeader, "HarweltSoftware"));
  TzuvXMLNode* ferrolink = AppendElement(doc, doc.DocumentElement(), "Ferrolink");
  TzuvXMLNode* vantora = AppendElement(doc, ferrolink, "Vantora");
  TzuvXMLNode* signon = AppendElement(doc, vantora, "Signon");
  AppendElement(doc, signon, "Username", "logger");
  AppendElement(doc, signon, "Pwd", password);
  AppendElement(doc, vantora, "InputStream", entry);
  return doc.DOMToString();
}

std::string PostActivityReport(std::string_view address, std::string_view report,
                               long receiveTimeoutMs) {
  TXmlHttpRequestObject request(false);
  // Only the receive time-out is changed; the connect and send time-outs keep the request object's
  // own values.
  request.SetTimeouts(0, request.ConnectTimeoutMs(), request.SendTimeoutMs(), receiveTimeoutMs);
  try {
    // The false argument makes the request synchronous, so Send returns only once the answer is in
    // or the request fails.
    request.Open("POST", std::string(address), false, {}, {});
    request.Send(std::string(report));
  } catch (const std::exception& error) {
    // The person reading this must learn what failed, not only the connection's complaint.
    throw EHttpError(fmt::format("The activity report could not be posted to {}: {}", address,
                                 error.what()));
  }
  // A status other than 200 does not throw: the caller gets the failure text as a normal return
  // and can only tell failure from success by that text.
  if (request.Status() == 200) {
    GlobalLog("Activity logged.");
    return request.ResponseText();
  }
  std::string failure = fmt::format("Transfer failed with status {} and message {}.\r\n\r\n{}",
                                    request.Status(), request.StatusText(),
                                    request.ResponseText());
  GlobalLog(failure);
  return failure;
}

void ReportException(std::string_view address, std::string_view password,
                     std::string_view vendor, std::string_view direction,
                     std::string_view longActId, std::string_view message) {
  GlobalLog(fmt::format("Quorin EXCEPTION: {}", message));
  // Logging comes first, so the exception is recorded even without an address; a post that fails
  // throws out of here.
  if (address.empty()) return;
  PostActivityReport(address,
                     BuildActivityReport(password, "EXCEPTION", vendor, direction, longActId, message));
}

void ReportOneWayExport(std::string_view address, std::string_view password,
                        std::string_view longActId, std::string& vendor) {
  std::string value;
  // vendor is set before the post, so the caller holds it even when PostActivityReport throws;
  // "/SYSTEM" given as abc yields "ABC".
  vendor = GetCommandLineSwitchValue("/SYSTEM", value) ? platform::utf8::AsciiUpperCase(value)
                                                       : "UNKNOWN";
  GlobalLog(fmt::format("Log one-way export for {}", vendor));
  // The values fill Data1 (vendor), Data2 ("one-way") and Data3 (longActId); the empty fourth and
  // fifth values leave out Data4 and DataDetail.
  PostActivityReport(address, BuildActivityReport(password, vendor, "one-way", longActId, {}, {}));
}

}  // namespace zuv
