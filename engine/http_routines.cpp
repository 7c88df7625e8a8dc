/*
 * Implements the request-object routines of the HTTP set and registers every routine of the set by
 * name, parameter count and handler. HTTPInit and HTTPInitServer create the object that the other
 * routines here reach through RequestOf. The server kind is held in both oHTTP and oHTTPServer, so
 * its cookie headers and options outlive a later plain HTTPInit or an HTTPClose. The acting
 * routines wrap their work in MessageOnFailure and return "1" or the error text. The asking
 * routines, such as HTTPStatus, let the "only valid after HTTPInit" exception escape to the
 * caller.
 */
#include "engine/http_routines.h"

#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <exception>
#include <memory>

#include "engine/engine.h"
#include "engine/http_request_object.h"
#include "engine/http_routines_internal.h"
#include "engine/parser.h"
#include "foundation/general.h"
#include "platform/convert.h"
#include "platform/exception.h"
#include "platform/secret_mask.h"
#include "platform/utf8.h"

namespace zuv {

using http_detail::MessageOnFailure;

namespace {

// A number (true when not zero) or the words True and False in any case.
bool ToBoolean(const std::string& text) {
  std::int32_t number = 0;
  // Numeric text is tried first, so "0" is false and "-1" or "2" is true. Only non-numeric text is
  // compared with the words, and any other word, such as "yes", throws ConvertError.
  if (platform::TryStrToInt(text, number)) return number != 0;
  if (platform::utf8::SameTextAscii(text, "TRUE")) return true;
  if (platform::utf8::SameTextAscii(text, "FALSE")) return false;
  throw platform::ConvertError(fmt::format("'{}' is not a valid boolean value", text));
}

// Empty text takes the fallback count of seconds. For example, "" with fallback "60" gives 60000
// ms and "5" gives 5000 ms; the product is formed in long.
long SecondsToMs(const std::string& text, const char* fallback) {
  return static_cast<long>(platform::StrToInt(text.empty() ? fallback : text)) * 1000L;
}

// Lets go of the current request object. When it is the server object, that stays for cookies
// and options, but its answer can no longer be read: it goes.
void ReleaseRequestObject(std::shared_ptr<TXmlHttpRequestObject>& request,
                          const std::shared_ptr<TXmlHttpRequestObject>& server) {
  // Releasing the response drops the last answer but keeps the server object's cookies and
  // options. The reset then drops only this reference, and the object lives on through server.
  if (request && request == server) server->ReleaseResponse();
  request.reset();
}

}  // namespace

TzuvHTTP_cpIII::TzuvHTTP_cpIII(void* pData) {
  PopulateLists();
  SetData(pData);
}

TzuvHTTP_cpIII::~TzuvHTTP_cpIII() = default;

void TzuvHTTP_cpIII::PopulateLists() {
  static constexpr std::array<TRoutineDef<Self>, 27> kRoutines{{
      {"HTTPInit", kAnyParamCount, &Self::HTTPInit},
      {"HTTPInitServer", kAnyParamCount, &Self::HTTPInitServer},
      {"HTTPOpen", 5, &Self::HTTPOpen},
      {"HTTPClose", 0, &Self::HTTPClose},
      {"HTTPSend", 1, &Self::HTTPSend},
      {"HTTPStatus", 0, &Self::HTTPStatus},
      {"HTTPStatusText", 0, &Self::HTTPStatusText},
      {"HTTPResponseText", 0, &Self::HTTPResponseText},
      {"HTTPResponseBody", 0, &Self::HTTPResponseBody},
      {"HTTPGetResponseHeader", 1, &Self::HTTPGetResponseHeader},
      {"HTTPGetAllResponseHeaders", 0, &Self::HTTPGetAllResponseHeaders},
      {"HTTPSetRequestHeader", 2, &Self::HTTPSetRequestHeader},
      {"HTTPGetOption", 1, &Self::HTTPGetOption},
      {"HTTPSetOption", 2, &Self::HTTPSetOption},
      {"HTTPIndyInit", 0, &Self::HTTPIndyInit},
      {"HTTPIndyBasicAuthentication", 2, &Self::HTTPIndyBasicAuthentication},
      {"HTTPIndyClose", 0, &Self::HTTPIndyClose},
      {"HTTPIndyGet", 1, &Self::HTTPIndyGet},
      {"HTTPIndyPost", 2, &Self::HTTPIndyPost},
      {"HTTPIndyResponseCode", 0, &Self::HTTPIndyResponseCode},
      {"HTTPIndyResponseText", 0, &Self::HTTPIndyResponseText},
      {"HTTPIndyPostMultiPart", 1, &Self::HTTPIndyPostMultiPart},
      {"MultiPartInit", 0, &Self::MultiPartInit},
      {"MultiPartAddFormField", 2, &Self::MultiPartAddFormField},
      {"MultiPartAddFile", 3, &Self::MultiPartAddFile},
      {"HTTPDownloadURL", 2, &Self::HTTPDownloadURL},
      {"XXX", 0, &Self::XXX},
  }};
  // Clearing first means a second PopulateLists call does not register the routines twice.
  ClearRoutines();
  AddRoutines<Self>(kRoutines);
}

std::string TzuvHTTP_cpIII::RunVariable(const std::string& name) {
  // An injected reader takes precedence over the engine's parser. Outside an engine and without a
  // reader every variable reads empty, so the time-out fallbacks and the default answer limit
  // apply.
  if (FRunVariable) return FRunVariable(name);
  if (cpI() != nullptr) return cpI()->Parser().GetVariable(name);
  return {};
}

void TzuvHTTP_cpIII::PrepareRequest(THttpRequest& request) {
  const std::string limit = RunVariable(std::string(kMaxAnswerSizeVariable));
  // An empty variable gives kDefaultMaxAnswerBytes, while "1048576" gives that many bytes. The
  // variable's name travels with the request so that the client's message can name it.
  request.maxAnswerBytes = limit.empty() ? kDefaultMaxAnswerBytes : platform::StrToInt64(limit);
  request.maxAnswerSetting = std::string(kMaxAnswerSizeVariable);
  request.processEvents = true;
}

void TzuvHTTP_cpIII::PrepareRequest(TXmlHttpRequestObject& request) {
  THttpRequest settings;
  PrepareRequest(settings);
  // Copies the settings built for a client request onto the request object, so both families keep
  // the same answer limit.
  request.SetMaxAnswer(settings.maxAnswerBytes, std::move(settings.maxAnswerSetting));
  request.SetProcessEvents(settings.processEvents);
}

// --- Request objects

std::string TzuvHTTP_cpIII::InitXMLHTTP(int version, bool server) {
  // Used only in the failure message.
  const char* kind = server ? "Server" : "Standard";
  try {
    if (server) {
      // Both references are dropped before the version check, so a refused version leaves no
      // request object at all.
      oHTTP.reset();
      oHTTPServer.reset();
      // Only versions 0, 30 and 40 pass; 26, which the plain kind accepts, is refused here.
      if (version != 0 && version != 30 && version != 40)
        throw platform::Exception("CoServerXMLHTTP failed");
      auto object = std::make_shared<TXmlHttpRequestObject>(true);
      // The time-outs are read in seconds, with fallbacks of 0 for resolve, 60 for connect and 30
      // each for send and receive, and are passed on in milliseconds.
      object->SetTimeouts(SecondsToMs(RunVariable("APPVAR_Timeout_Resolve"), "0"),
                          SecondsToMs(RunVariable("APPVAR_Timeout_Connect"), "60"),
                          SecondsToMs(RunVariable("APPVAR_Timeout_Send"), "30"),
                          SecondsToMs(RunVariable("APPVAR_Timeout_Receive"), "30"));
      // The same object goes into both fields: plain routines reach it through oHTTP, and cookie
      // and option routines reach it through oHTTPServer.
      oHTTPServer = object;
      oHTTP = std::move(object);
    } else {
      ReleaseRequestObject(oHTTP, oHTTPServer);  // the server object stays for cookies and options
      // The release happens before this check, so a refused version also leaves oHTTP empty while
      // oHTTPServer survives.
      if (version != 0 && version != 26 && version != 30 && version != 40)
        throw platform::Exception("CoXMLHTTP failed");
      oHTTP = std::make_shared<TXmlHttpRequestObject>(false);
    }
    return "1";
  } catch (const std::exception& e) {
    // Any failure, including a refused version, becomes the result. For example, version 50 on the
    // plain kind returns "Standard XMLHTTP version '50' not supported on this machine." followed
    // by the exception's message.
    return fmt::format("{} XMLHTTP version '{}' not supported on this machine.\r\n{}", kind,
                       version, e.what());
  }
}

namespace {

// The one version argument ("0" when none is given); empty text counts as 0.
int VersionArgument(const std::string& name, const TStringList& p) {
  TStringList params = p;
  // A call without arguments counts as version 0; ValidItemCount then checks the count against
  // one.
  if (params.empty()) params.emplace_back("0");
  ValidItemCount(name, 1, params);
  return params[0].empty() ? 0 : platform::StrToInt(params[0]);
}

}  // namespace

std::string TzuvHTTP_cpIII::HTTPInit(const std::string& n, const TStringList& p) {
  return InitXMLHTTP(VersionArgument(n, p), false);
}

std::string TzuvHTTP_cpIII::HTTPInitServer(const std::string& n, const TStringList& p) {
  return InitXMLHTTP(VersionArgument(n, p), true);
}

TXmlHttpRequestObject& TzuvHTTP_cpIII::RequestOf(const std::string& routine) {
  // Throws rather than returning a message; routines outside MessageOnFailure pass the exception
  // on to their caller.
  if (!oHTTP) throw platform::Exception(fmt::format("{} only valid after HTTPInit", routine));
  return *oHTTP;
}

std::string TzuvHTTP_cpIII::HTTPOpen(const std::string& n, const TStringList& p) {
  return MessageOnFailure([&] {
    TXmlHttpRequestObject& request = RequestOf(n);
    // The fifth argument is registered as a secret before Open runs, so it is registered even when
    // Open fails.
    platform::RegisterSecret(p[4]);
    // The third argument goes through ToBoolean: "0" and "false" give false, and "maybe" makes the
    // routine return ToBoolean's message.
    request.Open(p[0], p[1], ToBoolean(p[2]), p[3], p[4]);
    return std::string("1");
  });
}

std::string TzuvHTTP_cpIII::HTTPClose(const std::string&, const TStringList&) {
  // Returns empty rather than "1"; with no object present it does nothing.
  ReleaseRequestObject(oHTTP, oHTTPServer);
  return {};
}

std::string TzuvHTTP_cpIII::HTTPSend(const std::string& n, const TStringList& p) {
  return MessageOnFailure([&] {
    TXmlHttpRequestObject& request = RequestOf(n);
    // The answer limit is read again on every send, so a change to the run variable applies to the
    // next request.
    PrepareRequest(request);
    request.Send(p[0]);
    return std::string("1");
  });
}

std::string TzuvHTTP_cpIII::HTTPStatus(const std::string& n, const TStringList&) {
  return platform::IntToStr(RequestOf(n).Status());
}

std::string TzuvHTTP_cpIII::HTTPStatusText(const std::string& n, const TStringList&) {
  return RequestOf(n).StatusText();
}

std::string TzuvHTTP_cpIII::HTTPResponseText(const std::string& n, const TStringList&) {
  return RequestOf(n).ResponseText();
}

std::string TzuvHTTP_cpIII::HTTPResponseBody(const std::string& n, const TStringList&) {
  return RequestOf(n).ResponseBody();
}

std::string TzuvHTTP_cpIII::HTTPGetResponseHeader(const std::string& n, const TStringList& p) {
  return MessageOnFailure([&] { return RequestOf(n).GetResponseHeader(p[0]); });
}

std::string TzuvHTTP_cpIII::HTTPGetAllResponseHeaders(const std::string& n, const TStringList&) {
  return RequestOf(n).GetAllResponseHeaders();
}

std::string TzuvHTTP_cpIII::HTTPSetRequestHeader(const std::string& n, const TStringList& p) {
  return MessageOnFailure([&] {
    // Cookie headers, named in any case, always go to the server object, even when oHTTP is a
    // later plain object. Every other header goes to the current object.
    if (platform::utf8::SameTextAscii(p[0], "COOKIE")) {
      if (!oHTTPServer)
        throw platform::Exception("SetRequestHeader COOKIE only valid after HTTPInitServer");
      oHTTPServer->SetRequestHeader(p[0], p[1]);
    } else {
      RequestOf(n).SetRequestHeader(p[0], p[1]);
    }
    return std::string("1");
  });
}

std::string TzuvHTTP_cpIII::HTTPGetOption(const std::string&, const TStringList& p) {
  return MessageOnFailure([&] {
    if (!oHTTPServer)
      throw platform::Exception("HTTP Request method GetOption only valid after HTTPInitServer");
    // The option number is parsed from text, and the object's value is returned as the result.
    return oHTTPServer->GetOption(platform::StrToInt(p[0]));
  });
}

std::string TzuvHTTP_cpIII::HTTPSetOption(const std::string&, const TStringList& p) {
  return MessageOnFailure([&] {
    if (!oHTTPServer)
      throw platform::Exception("HTTP Request method SetOption only valid after HTTPInitServer");
    oHTTPServer->SetOption(platform::StrToInt(p[0]), platform::StrToInt(p[1]));
    return std::string("1");
  });
}

// Does nothing and returns "1".
std::string TzuvHTTP_cpIII::XXX(const std::string&, const TStringList&) { return "1"; }

}  // namespace zuv
