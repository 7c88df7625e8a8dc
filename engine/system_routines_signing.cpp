// Request signing: an HMAC over the parts of a request, in Base64.
#include <string>

#include "engine/request_signing.h"
#include "engine/system_routines.h"

namespace zuv {

// SHA-1 when the sixth part is given (it is then signed too), otherwise SHA-512.
std::string TzuvIISystem_cpII::HMACSignRequest(const std::string&, const TStringList& p) {
  const std::string text = RequestTextToSign(p[0], p[1], p[2], p[3], p[4], p[5]);
  return SignWithRequestKey(p[5].empty() ? THmacHash::Sha512 : THmacHash::Sha1, text);
}

}  // namespace zuv
