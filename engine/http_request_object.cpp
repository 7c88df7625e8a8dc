#include "engine/http_request_object.h"

#include <algorithm>

#include "platform/codepage.h"
#include "platform/convert.h"
#include "platform/exception.h"
#include "platform/utf8.h"

namespace zuv {

namespace utf8 = platform::utf8;

namespace {

const char kNotAvailable[] = "The data necessary to complete this operation is not yet available.";

// The charset parameter of a content type, upper-cased; empty when there is none.
std::string CharsetOf(std::string_view contentType) {
  const std::string upper = utf8::AsciiUpperCase(contentType);
  const auto at = upper.find("CHARSET=");
  if (at == std::string::npos) return {};
  std::string value = upper.substr(at + 8);
  const auto end = value.find_first_of("; \t");
  if (end != std::string::npos) value.resize(end);
  value.erase(std::remove(value.begin(), value.end(), '"'), value.end());
  return value;
}

bool IsAnsiCharset(const std::string& charset) {
  return charset == "WINDOWS-1252" || charset == "ISO-8859-1" || charset == "LATIN1" ||
         charset == "US-ASCII" || charset == "CP1252";
}

bool NeedsEscape(unsigned char c, bool escapePercent) {
  return c >= 0x80 || c <= 0x20 || c == 0x7F || (escapePercent && c == '%');
}

}  // namespace

std::string DecodeResponseText(std::string_view bytes, std::string_view contentType,
                               bool ansiDefault) {
  if (bytes.starts_with("\xEF\xBB\xBF")) return std::string(bytes.substr(3));
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
    const bool little = bytes[0] == '\xFF';
    std::u16string units;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
      const auto lo = static_cast<unsigned char>(bytes[i + (little ? 0 : 1)]);
      const auto hi = static_cast<unsigned char>(bytes[i + (little ? 1 : 0)]);
      units.push_back(static_cast<char16_t>(lo | (hi << 8)));
    }
    return utf8::FromUtf16(units);
  }
  const std::string charset = CharsetOf(contentType);
  if (IsAnsiCharset(charset)) return platform::AnsiToUtf8(bytes);
  if (charset == "UTF-8" || charset == "UTF8") {
    if (utf8::IsValid(bytes)) return std::string(bytes);
    return platform::AnsiToUtf8(bytes);
  }
  if (!ansiDefault && utf8::IsValid(bytes)) return std::string(bytes);
  return platform::AnsiToUtf8(bytes);
}

void TXmlHttpRequestObject::SetTimeouts(long resolveMs, long connectMs, long sendMs,
                                        long receiveMs) {
  // libcurl counts the name lookup into the connect step.
  FConnectMs = connectMs > 0 ? connectMs + std::max(resolveMs, 0L) : 0;
  // One limit for a pause in either direction once connected.
  FStallMs = std::max({sendMs, receiveMs, 0L});
}

void TXmlHttpRequestObject::Open(std::string method, std::string url, bool /*async*/,
                                 std::string user, std::string password) {
  if (FSent) {
    FHeaders.clear();
    FSent = false;
  }
  FMethod = std::move(method);
  FUrl = std::move(url);
  FUser = std::move(user);
  FPassword = std::move(password);
  FResponse.reset();
  FOpened = true;
}

void TXmlHttpRequestObject::SetRequestHeader(std::string name, std::string value) {
  // A line break would start a header of its own.
  if (name.empty() || name.find_first_of("\r\n:") != std::string::npos ||
      value.find_first_of("\r\n") != std::string::npos)
    throw platform::Exception("The parameter is incorrect.");
  FHeaders.emplace_back(std::move(name), std::move(value));
}

std::string TXmlHttpRequestObject::EncodedUrl() const {
  const std::string bytes = FUrlCodePage == 65001 ? FUrl : platform::Utf8ToAnsi(FUrl);
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (NeedsEscape(c, FEscapePercent != 0)) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

void TXmlHttpRequestObject::Send(const std::string& body) {
  if (!FOpened) throw platform::Exception("The request is not open; call HTTPOpen first.");
  THttpRequest request;
  request.method = FMethod;
  request.url = EncodedUrl();
  request.headers = FHeaders;
  request.body = body;
  request.user = FUser;
  request.password = FPassword;
  if (FServer) {
    request.connectTimeoutMs = FConnectMs;
    request.stallTimeoutMs = FStallMs;
    request.ignoreCertErrors = static_cast<unsigned>(FIgnoreCertErrors) & kCertIgnoreAll;
  }
  const bool hasType = std::any_of(FHeaders.begin(), FHeaders.end(), [](const auto& h) {
    return utf8::SameTextAscii(h.first, "Content-Type");
  });
  if (!hasType && !body.empty())
    request.headers.emplace_back("Content-Type", "text/plain; charset=UTF-8");
  FSent = true;
  FResponse.reset();
  FResponse = PerformHttpRequest(request);
}

const THttpResponse& TXmlHttpRequestObject::Response() const {
  if (!FResponse) throw platform::Exception(kNotAvailable);
  return *FResponse;
}

long TXmlHttpRequestObject::Status() const { return Response().status; }

std::string TXmlHttpRequestObject::StatusText() const { return Response().statusText; }

std::string TXmlHttpRequestObject::ResponseText() const {
  const THttpResponse& r = Response();
  return DecodeResponseText(r.body, r.Header("Content-Type"), false);
}

std::string TXmlHttpRequestObject::ResponseBody() const {
  return utf8::BytesToText(Response().body);
}

std::string TXmlHttpRequestObject::GetResponseHeader(std::string_view name) const {
  return Response().Header(name);
}

std::string TXmlHttpRequestObject::GetAllResponseHeaders() const {
  std::string out;
  for (const auto& line : Response().headerLines) out += line + "\r\n";
  return out;
}

std::string TXmlHttpRequestObject::GetOption(int option) const {
  switch (option) {
    case kOptionUrlCodePage: return platform::IntToStr(FUrlCodePage);
    case kOptionEscapePercentInUrl: return platform::IntToStr(FEscapePercent);
    case kOptionIgnoreServerCertErrors: return platform::IntToStr(FIgnoreCertErrors);
    case kOptionSelectClientCert: return platform::IntToStr(FClientCert);
    default: throw platform::Exception("The parameter is incorrect.");
  }
}

void TXmlHttpRequestObject::SetOption(int option, std::int32_t value) {
  switch (option) {
    case kOptionUrlCodePage: FUrlCodePage = value; break;
    case kOptionEscapePercentInUrl: FEscapePercent = value; break;
    case kOptionIgnoreServerCertErrors: FIgnoreCertErrors = value; break;
    case kOptionSelectClientCert: FClientCert = value; break;
    default: throw platform::Exception("The parameter is incorrect.");
  }
}

}  // namespace zuv
