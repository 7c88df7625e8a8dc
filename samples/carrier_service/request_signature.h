// How the sample service checks a signed request. The client signs five parts with the
// script routine HMACSignRequest (sixth part empty, so HMAC-SHA512):
//   method, host (the Host header as sent), path, the date header's value, the body
// and sends
//   X-Upvex-Date: <UTC date and time, yyyy-mm-ddThh:nn:ss>
//   Authorization: ZUV-HMAC-SHA512 <Base64 signature>
// The service builds the same text from what it received, signs it with the shared key and
// compares in constant time; a date more than the allowed skew away from its clock is
// refused too, so a captured request cannot be replayed later. Within that window a
// signature is taken once (TReplayGuard), so a captured request cannot be replayed at once
// either.
#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace sample {

inline constexpr const char* kDateHeader = "X-Upvex-Date";
inline constexpr const char* kAuthorizationHeader = "Authorization";
inline constexpr std::string_view kSignatureScheme = "ZUV-HMAC-SHA512 ";

struct TSignedRequest {
  std::string method;
  std::string host;
  std::string path;
  std::string date;           // the X-Upvex-Date header
  std::string body;
  std::string authorization;  // the Authorization header
};

struct TSignatureCheck {
  bool accepted = false;
  std::string reason;  // why it was refused; shown to the client
};

// The signature a client computes for the request with the key (Base64 HMAC-SHA512).
std::string SignatureFor(const TSignedRequest& request, std::string_view key);

TSignatureCheck CheckSignature(const TSignedRequest& request, std::string_view key,
                               std::chrono::system_clock::time_point now,
                               std::chrono::seconds allowedSkew);

// The signatures of accepted requests, each kept as long as a request with it could still
// pass the date check (twice the allowed skew from when it was seen).
class TReplayGuard {
 public:
  explicit TReplayGuard(std::chrono::seconds allowedSkew) : FKeep(2 * allowedSkew) {}

  // Accepted when the signature was not seen within the window; it is remembered then.
  TSignatureCheck FirstUse(const std::string& signature, std::chrono::system_clock::time_point now);

 private:
  std::chrono::seconds FKeep;
  std::mutex FMutex;
  std::map<std::string, std::chrono::system_clock::time_point> FSeenUntil;
};

// "yyyy-mm-ddThh:nn:ss" in UTC, the form of GetISOUTCTime.
std::string IsoUtc(std::chrono::system_clock::time_point when);

}  // namespace sample
