// The form-posting client, its multipart bodies and URL downloads.
#include <fmt/format.h>

#include "engine/http_request_object.h"
#include "engine/http_routines.h"
#include "engine/http_routines_internal.h"
#include "platform/codepage.h"
#include "platform/convert.h"
#include "platform/exception.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/secret_mask.h"
#include "platform/utf8.h"

namespace zuv {

using http_detail::MessageOnFailure;

namespace {

// A form answer's bytes read in the ANSI code page; bytes that are all ASCII are their own
// text and are taken over as they are.
std::string AnsiAnswerText(std::string&& bytes) {
  return platform::utf8::IsAscii(bytes) ? std::move(bytes) : platform::AnsiToUtf8(bytes);
}

}  // namespace

void TzuvHTTP_cpIII::CheckIndyInit(const std::string& routine) const {
  if (!oHTTPIndy)
    throw platform::Exception(fmt::format("{} only valid after HTTPIndyInit", routine));
}

void TzuvHTTP_cpIII::CheckMultiPartInit(const std::string& routine) const {
  if (!oMultiPart)
    throw platform::Exception(fmt::format("{} only valid after MultiPartInit", routine));
}

// Sends the request with the client's credentials and keeps the response's code and status
// line; an error status raises its status line, as the client's protocol error does.
THttpResponse TzuvHTTP_cpIII::FormRequest(THttpRequest request) {
  if (oHTTPIndy->basicAuthentication && !oHTTPIndy->user.empty()) {
    request.user = oHTTPIndy->user;
    request.password = oHTTPIndy->password;
  }
  PrepareRequest(request);
  oHTTPIndy->responseCode = -1;
  oHTTPIndy->responseText.clear();
  THttpResponse response = PerformHttpRequest(request);
  oHTTPIndy->responseCode = response.status;
  oHTTPIndy->responseText = response.statusLine;
  if (response.status >= 400) throw EHttpError(response.statusLine);
  return response;
}

std::string TzuvHTTP_cpIII::HTTPIndyInit(const std::string&, const TStringList&) {
  return MessageOnFailure([&] {
    oHTTPIndy.reset();
    oHTTPIndy = std::make_unique<TFormClient>();
    return std::string("1");
  });
}

std::string TzuvHTTP_cpIII::HTTPIndyBasicAuthentication(const std::string& n, const TStringList& p) {
  return MessageOnFailure([&] {
    CheckIndyInit(n);
    oHTTPIndy->basicAuthentication = true;
    oHTTPIndy->user = p[0];
    oHTTPIndy->password = p[1];
    platform::RegisterSecret(p[1]);
    return std::string("1");
  });
}

std::string TzuvHTTP_cpIII::HTTPIndyClose(const std::string&, const TStringList&) {
  oHTTPIndy.reset();
  oMultiPart.reset();
  return {};
}

std::string TzuvHTTP_cpIII::HTTPIndyGet(const std::string& n, const TStringList& p) {
  return MessageOnFailure([&] {
    CheckIndyInit(n);
    THttpRequest request;
    request.url = p[0];
    THttpResponse response = FormRequest(std::move(request));
    const std::string contentType = response.Header("Content-Type");
    return DecodeResponseText(std::move(response.body), contentType, true);
  });
}

std::string TzuvHTTP_cpIII::HTTPIndyPost(const std::string& n, const TStringList& p) {
  return MessageOnFailure([&] {
    CheckIndyInit(n);
    THttpRequest request;
    request.method = "POST";
    request.url = p[0];
    request.body = platform::Utf8ToAnsi(p[1]);
    request.headers.emplace_back("Content-Type", "text/plain; charset=windows-1252");
    return AnsiAnswerText(FormRequest(std::move(request)).body);
  });
}

std::string TzuvHTTP_cpIII::HTTPIndyResponseCode(const std::string& n, const TStringList&) {
  CheckIndyInit(n);
  return platform::IntToStr(oHTTPIndy->responseCode);
}

std::string TzuvHTTP_cpIII::HTTPIndyResponseText(const std::string& n, const TStringList&) {
  CheckIndyInit(n);
  return oHTTPIndy->responseText;
}

std::string TzuvHTTP_cpIII::HTTPIndyPostMultiPart(const std::string& n, const TStringList& p) {
  return MessageOnFailure([&] {
    CheckIndyInit(n);
    CheckMultiPartInit(n);
    THttpRequest request;
    request.method = "POST";
    request.url = p[0];
    request.multipart = true;
    request.formParts = oMultiPart->parts;  // the form stays and can be posted again
    return AnsiAnswerText(FormRequest(std::move(request)).body);
  });
}

std::string TzuvHTTP_cpIII::MultiPartInit(const std::string&, const TStringList&) {
  return MessageOnFailure([&] {
    oMultiPart.reset();
    oMultiPart = std::make_unique<TMultiPartForm>();
    return std::string("1");
  });
}

std::string TzuvHTTP_cpIII::MultiPartAddFormField(const std::string& n, const TStringList& p) {
  return MessageOnFailure([&] {
    CheckMultiPartInit(n);
    oMultiPart->parts.push_back(THttpFormPart{p[0], p[1], {}, {}});
    return std::string("1");
  });
}

std::string TzuvHTTP_cpIII::MultiPartAddFile(const std::string& n, const TStringList& p) {
  // A missing file fails the statement.
  if (!platform::FileExists(p[1]))
    throw platform::Exception(fmt::format("File attachment not found. \r\n{}", p[1]));
  return MessageOnFailure([&] {
    CheckMultiPartInit(n);
    // Read now: the form holds the file as it was when it was added.
    oMultiPart->parts.push_back(
        THttpFormPart{p[0], platform::ReadFileBytes(p[1]), platform::ExtractFileName(p[1]), p[2]});
    return std::string("1");
  });
}

std::string TzuvHTTP_cpIII::HTTPDownloadURL(const std::string&, const TStringList& p) {
  return MessageOnFailure([&] {
    THttpRequest request;
    request.url = p[0];
    PrepareRequest(request);
    const THttpResponse response = PerformHttpRequest(request);
    if (response.status >= 400)
      throw EHttpError(fmt::format("Error downloading URL: {}\r\n{}", p[0], response.statusLine));
    // Written only when the whole answer is here, so a failed download leaves the file as it was.
    platform::WriteFileAtomically(p[1], response.body);
    return std::string("1");
  });
}

}  // namespace zuv
