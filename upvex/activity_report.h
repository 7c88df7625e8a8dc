// Activity reports of the integration mode: an XML log entry wrapped with the sign-on of the
// maker's activity service and posted to it over HTTP(S). The sign-on password is a setting
// and never goes to the log.
#pragma once

#include <string>
#include <string_view>

#include "engine/http_client.h"

namespace zuv {

class TSettingsObj;

inline constexpr std::string_view kActivitySection = "Quorin";
inline constexpr std::string_view kActivityServicePath = "/webapps/ferrolink/svc/logger/log.aspx";

// The service's address and sign-on password as the integration run reads them once.
struct TActivityService {
  std::string address;
  std::string password;
};

// ActivityURI of section Quorin; when no layer holds it, the built-in address: "https://",
// the service host of the setting ActivityHost (shipped with the deployment) and the
// service's path; empty when neither is set. ActivityPassword, stored scrambled
// (EncryptText), decrypted; empty when missing.
TActivityService ReadActivityService(TSettingsObj& settings);

std::string BuildLogEntry(std::string_view message, std::string_view data1,
                          std::string_view data2, std::string_view data3,
                          std::string_view data4, std::string_view detail);
std::string BuildActivityReport(std::string_view password, std::string_view p1,
                                std::string_view p2, std::string_view p3, std::string_view p4,
                                std::string_view p5);

// Posts the report synchronously; the answer's text for status 200 ("Activity logged." is
// logged), else the logged failure text. A request that gets no answer raises EHttpError
// "The activity report could not be posted to <address>: <reason>"; so does one whose whole
// answer is not in within the receive time-out (the request object's default unless given)
// from the moment the report is sent, however the service trickles its bytes.
std::string PostActivityReport(std::string_view address, std::string_view report,
                               long receiveTimeoutMs = kDefaultReceiveTimeoutMs);

// Logs the exception and, with an address, posts the exception report.
void ReportException(std::string_view address, std::string_view password,
                     std::string_view vendor, std::string_view direction,
                     std::string_view longActId, std::string_view message);

// The vendor after "/SYSTEM" on the process command line (upper-cased) or "UNKNOWN"; logs
// and posts the one-way report.
void ReportOneWayExport(std::string_view address, std::string_view password,
                        std::string_view longActId, std::string& vendor);

}  // namespace zuv
