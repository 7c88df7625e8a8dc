// The HTTP routine set: scripts talk to web services through it. Three families of routines:
// requests over an XMLHTTP-style request object (plain or server kind, the server kind with
// time-outs, cookie headers and options), requests over a form-posting client with basic
// authentication and multipart bodies, and a plain download of a URL to a file.
//
// Routines that act return "1" on success and the failure's message otherwise; routines
// that ask return the value. Every request goes through libcurl over OpenSSL; certificates
// are verified unless a script sets the server object's option to ignore certificate errors,
// and then only the errors it names are ignored.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/http_client.h"
#include "engine/routine_registry.h"

namespace zuv {

class TXmlHttpRequestObject;

// The run variable that limits every answer the set's requests take, in bytes, read when a
// request goes out: empty means kDefaultMaxAnswerBytes, 0 or less no limit. A larger answer
// ends its request with the client's message naming the variable.
inline constexpr std::string_view kMaxAnswerSizeVariable = "APPVAR_MaxAnswerSize";

// Reads a run variable by name (empty when unset).
using THttpRunVariableReader = std::function<std::string(const std::string& name)>;

class TzuvHTTP_cpIII : public Tzuv_cpI_InstructionInterface {
 public:
  // pData is kept as the set's data; no routine reads it.
  explicit TzuvHTTP_cpIII(void* pData = nullptr);
  ~TzuvHTTP_cpIII() override;

  void PopulateLists() override;

  // Where the server object's time-outs come from. Without a reader the set reads the
  // variables of the engine it was added to (none outside an engine).
  void SetRunVariableReader(THttpRunVariableReader reader) { FRunVariable = std::move(reader); }

  // The current request objects, for tests and diagnostics.
  const TXmlHttpRequestObject* RequestObject() const { return oHTTP.get(); }
  const TXmlHttpRequestObject* ServerObject() const { return oHTTPServer.get(); }

 private:
  using Self = TzuvHTTP_cpIII;

  // The form-posting client: its credentials and its last response.
  struct TFormClient {
    bool basicAuthentication = true;
    std::string user;
    std::string password;
    long responseCode = -1;
    std::string responseText;
  };
  struct TMultiPartForm {
    std::vector<THttpFormPart> parts;
  };

  std::string RunVariable(const std::string& name);
  std::string InitXMLHTTP(int version, bool server);
  TXmlHttpRequestObject& RequestOf(const std::string& routine);
  void CheckIndyInit(const std::string& routine) const;
  void CheckMultiPartInit(const std::string& routine) const;
  THttpResponse FormRequest(THttpRequest request);
  // What every request of the set gets: the answer limit, and the window's events processed
  // while it waits (the scripts run from the window, which refuses a second operation).
  void PrepareRequest(THttpRequest& request);
  void PrepareRequest(TXmlHttpRequestObject& request);

  // --- Request objects (http_routines.cpp)
  std::string HTTPInit(const std::string& n, const TStringList& p);
  std::string HTTPInitServer(const std::string& n, const TStringList& p);
  std::string HTTPOpen(const std::string& n, const TStringList& p);
  std::string HTTPClose(const std::string& n, const TStringList& p);
  std::string HTTPSend(const std::string& n, const TStringList& p);
  std::string HTTPStatus(const std::string& n, const TStringList& p);
  std::string HTTPStatusText(const std::string& n, const TStringList& p);
  std::string HTTPResponseText(const std::string& n, const TStringList& p);
  std::string HTTPResponseBody(const std::string& n, const TStringList& p);
  std::string HTTPGetResponseHeader(const std::string& n, const TStringList& p);
  std::string HTTPGetAllResponseHeaders(const std::string& n, const TStringList& p);
  std::string HTTPSetRequestHeader(const std::string& n, const TStringList& p);
  std::string HTTPGetOption(const std::string& n, const TStringList& p);
  std::string HTTPSetOption(const std::string& n, const TStringList& p);

  // --- Form-posting client, multipart bodies, downloads (http_routines_forms.cpp)
  std::string HTTPIndyInit(const std::string& n, const TStringList& p);
  std::string HTTPIndyBasicAuthentication(const std::string& n, const TStringList& p);
  std::string HTTPIndyClose(const std::string& n, const TStringList& p);
  std::string HTTPIndyGet(const std::string& n, const TStringList& p);
  std::string HTTPIndyPost(const std::string& n, const TStringList& p);
  std::string HTTPIndyResponseCode(const std::string& n, const TStringList& p);
  std::string HTTPIndyResponseText(const std::string& n, const TStringList& p);
  std::string HTTPIndyPostMultiPart(const std::string& n, const TStringList& p);
  std::string MultiPartInit(const std::string& n, const TStringList& p);
  std::string MultiPartAddFormField(const std::string& n, const TStringList& p);
  std::string MultiPartAddFile(const std::string& n, const TStringList& p);
  std::string HTTPDownloadURL(const std::string& n, const TStringList& p);
  std::string XXX(const std::string& n, const TStringList& p);

  // Counted references: after HTTPInitServer both name the same object.
  std::shared_ptr<TXmlHttpRequestObject> oHTTPServer;
  std::shared_ptr<TXmlHttpRequestObject> oHTTP;
  std::unique_ptr<TFormClient> oHTTPIndy;  // stands for the client and its TLS handler
  std::unique_ptr<TMultiPartForm> oMultiPart;
  THttpRunVariableReader FRunVariable;
};

}  // namespace zuv
