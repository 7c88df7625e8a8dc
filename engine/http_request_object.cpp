#include "engine/http_request_object.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>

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

// Labels a browser reads as windows-1252, which the shared ANSI codec decodes.
bool IsAnsiCharset(const std::string& charset) {
  return charset == "WINDOWS-1252" || charset == "ISO-8859-1" || charset == "LATIN1" ||
         charset == "US-ASCII" || charset == "CP1252" || charset == "ASCII" ||
         charset == "ISO8859-1" || charset == "ISO_8859-1" || charset == "L1";
}

// Only plain charset names reach the converter: a suffix such as "//TRANSLIT" or a path
// would change how, or with what, it converts.
bool IsPlainCharsetName(const std::string& charset) {
  return !charset.empty() && std::all_of(charset.begin(), charset.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.' || c == ':';
  });
}

struct IconvClose {
  void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};

// The bytes decoded from charset to UTF-8 by the C library's converter; none when it does
// not know the charset or the bytes are not valid in it (incomplete ones included).
std::optional<std::string> ConvertToUtf8(std::string_view bytes, const std::string& charset) {
  if (!IsPlainCharsetName(charset)) return std::nullopt;
  const iconv_t cd = iconv_open("UTF-8", charset.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  const std::unique_ptr<void, IconvClose> handle(cd);
  std::string out;
  char buffer[4096];
  char* in = const_cast<char*>(bytes.data());  // iconv's signature; the bytes are only read
  std::size_t inLeft = bytes.size();
  bool flushed = false;
  while (!flushed) {
    char* next = buffer;
    std::size_t room = sizeof buffer;
    // With no input left, one more call writes what a stateful charset still holds.
    const bool flushing = inLeft == 0;
    const std::size_t result = flushing ? iconv(cd, nullptr, nullptr, &next, &room)
                                        : iconv(cd, &in, &inLeft, &next, &room);
    out.append(buffer, static_cast<std::size_t>(next - buffer));
    if (result == static_cast<std::size_t>(-1)) {
      if (errno != E2BIG) return std::nullopt;  // EILSEQ or EINVAL: not text of that charset
    } else if (flushing) {
      flushed = true;
    }
  }
  return out;
}

// The converter's name for a declared charset: "utf-16" without a mark is read as
// little-endian, as browsers do.
std::string ConverterName(std::string charset) {
  if (charset == "UTF-16") return "UTF-16LE";
  return charset;
}

bool NeedsEscape(unsigned char c, bool escapePercent) {
  return c >= 0x80 || c <= 0x20 || c == 0x7F || (escapePercent && c == '%');
}

}  // namespace

namespace {

// The text of a body: its bytes from `skip` on as they are, or the converted text.
struct TBodyText {
  std::size_t skip = 0;
  std::optional<std::string> converted;
};

TBodyText AnsiBodyText(std::string_view body, std::size_t skip) {
  if (utf8::IsAscii(body)) return {skip, std::nullopt};  // the code page's lower half is ASCII
  return {skip, platform::AnsiToUtf8(body)};
}

TBodyText BodyText(std::string_view bytes, std::string_view contentType, bool ansiDefault) {
  std::string_view body = bytes;
  std::string charset;
  std::size_t skip = 0;
  if (body.starts_with("\xEF\xBB\xBF")) {
    charset = "UTF-8";
    skip = 3;
  } else if (body.starts_with("\xFF\xFE")) {
    charset = "UTF-16LE";
    skip = 2;
  } else if (body.starts_with("\xFE\xFF")) {
    charset = "UTF-16BE";
    skip = 2;
  } else {
    charset = ConverterName(CharsetOf(contentType));
  }
  body.remove_prefix(skip);
  if (IsAnsiCharset(charset)) return AnsiBodyText(body, skip);
  if (charset == "UTF-8" || charset == "UTF8") {
    if (utf8::IsValid(body)) return {skip, std::nullopt};
  } else if (!charset.empty()) {
    if (std::optional<std::string> text = ConvertToUtf8(body, charset)) return {skip, std::move(text)};
  }
  if (!ansiDefault && utf8::IsValid(body)) return {skip, std::nullopt};
  return AnsiBodyText(body, skip);
}

}  // namespace

std::string DecodeResponseText(std::string_view bytes, std::string_view contentType,
                               bool ansiDefault) {
  TBodyText text = BodyText(bytes, contentType, ansiDefault);
  if (text.converted) return *std::move(text.converted);
  return std::string(bytes.substr(text.skip));
}

std::string DecodeResponseText(std::string&& bytes, std::string_view contentType,
                               bool ansiDefault) {
  TBodyText text = BodyText(bytes, contentType, ansiDefault);
  if (text.converted) return *std::move(text.converted);
  bytes.erase(0, text.skip);
  return std::move(bytes);
}

void TXmlHttpRequestObject::SetTimeouts(long resolveMs, long connectMs, long sendMs,
                                        long receiveMs) {
  // libcurl counts the name lookup into the connect step.
  FConnectMs = connectMs > 0 ? connectMs + std::max(resolveMs, 0L) : 0;
  // Each limit for its own direction: a long send limit never stretches the receive one.
  FSendMs = std::max(sendMs, 0L);
  FReceiveMs = std::max(receiveMs, 0L);
}

void TXmlHttpRequestObject::Open(std::string method, std::string url, bool /*async*/,
                                 std::string user, std::string password) {
  if (!IsHttpToken(method)) {
    FOpened = false;  // nothing is sent until a valid open
    throw platform::Exception("The parameter is incorrect.");
  }
  // The methods whose case XMLHttpRequest normalises.
  for (const char* standard : {"DELETE", "GET", "HEAD", "OPTIONS", "POST", "PUT"}) {
    if (utf8::SameTextAscii(method, standard)) method = standard;
  }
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

void TXmlHttpRequestObject::SetMaxAnswer(std::int64_t bytes, std::string setting) {
  FMaxAnswerBytes = bytes;
  FMaxAnswerSetting = std::move(setting);
}

void TXmlHttpRequestObject::Send(std::string body) {
  if (!FOpened) throw platform::Exception("The request is not open; call HTTPOpen first.");
  THttpRequest request;
  request.method = FMethod;
  request.url = EncodedUrl();
  request.headers = FHeaders;
  const bool hasType = std::any_of(FHeaders.begin(), FHeaders.end(), [](const auto& h) {
    return utf8::SameTextAscii(h.first, "Content-Type");
  });
  if (!hasType && !body.empty())
    request.headers.emplace_back("Content-Type", "text/plain; charset=UTF-8");
  request.body = std::move(body);
  request.user = FUser;
  request.password = FPassword;
  request.connectTimeoutMs = FConnectMs;
  request.sendTimeoutMs = FSendMs;
  request.receiveTimeoutMs = FReceiveMs;
  request.maxAnswerBytes = FMaxAnswerBytes;
  request.maxAnswerSetting = FMaxAnswerSetting;
  request.processEvents = FProcessEvents;
  if (FServer) request.ignoreCertErrors = static_cast<unsigned>(FIgnoreCertErrors) & kCertIgnoreAll;
  FSent = true;
  ReleaseResponse();  // the previous answer goes before the next one comes
  THttpResponse response = PerformHttpRequest(request);
  FBody = ShareText(std::move(response.body));
  // An equal text already shared leaves the body here; only the headers are kept.
  std::string().swap(response.body);
  FResponse = std::move(response);
}

void TXmlHttpRequestObject::ReleaseResponse() {
  FResponse.reset();
  FBody.reset();
}

const THttpResponse& TXmlHttpRequestObject::Response() const {
  if (!FResponse) throw platform::Exception(kNotAvailable);
  return *FResponse;
}

long TXmlHttpRequestObject::Status() const { return Response().status; }

std::string TXmlHttpRequestObject::StatusText() const { return Response().statusText; }

std::string TXmlHttpRequestObject::ResponseText() const {
  const THttpResponse& r = Response();
  return DecodeResponseText(FBody->View(), r.Header("Content-Type"), false);
}

std::string TXmlHttpRequestObject::ResponseBody() const {
  (void)Response();
  return utf8::BytesToText(FBody->View());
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
