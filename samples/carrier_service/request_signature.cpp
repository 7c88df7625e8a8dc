/*
 * Checks a signed request by rebuilding the text the client signed, signing it with the shared key
 * and comparing the two Base64 signatures in constant time. CheckSignature runs the cheap checks
 * first: both headers present, the scheme prefix, the date's form and its distance from the clock.
 * Only then does it compute the HMAC. TReplayGuard keeps each signature it is given under a mutex
 * until its window ends, so a second use inside that window is refused.
 */
#include "request_signature.h"

#include <openssl/crypto.h>

#include <cstdio>
#include <ctime>
#include <optional>

#include "engine/request_signing.h"

namespace sample {

namespace {

// The seconds since the epoch of "yyyy-mm-ddThh:nn:ss" read as UTC; nothing for any other
// text.
std::optional<std::time_t> ParseIsoUtc(const std::string& text) {
  // The shape is checked before any stoi, so each stoi below sees only digits and cannot throw.
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
      text[13] != ':' || text[16] != ':')
    return std::nullopt;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18})
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
  std::tm parts{};
  parts.tm_year = std::stoi(text.substr(0, 4)) - 1900;
  parts.tm_mon = std::stoi(text.substr(5, 2)) - 1;
  parts.tm_mday = std::stoi(text.substr(8, 2));
  parts.tm_hour = std::stoi(text.substr(11, 2));
  parts.tm_min = std::stoi(text.substr(14, 2));
  parts.tm_sec = std::stoi(text.substr(17, 2));
  // A seconds value of 60 is allowed so that a leap second passes.
  if (parts.tm_mon > 11 || parts.tm_mday < 1 || parts.tm_mday > 31 || parts.tm_hour > 23 ||
      parts.tm_min > 59 || parts.tm_sec > 60)
    return std::nullopt;
  // timegm reads the fields as UTC; mktime would apply the local time zone.
  return timegm(&parts);
}

bool SameText(std::string_view a, std::string_view b) {
  // Sizes are compared first because CRYPTO_memcmp needs equal lengths. Its time does not depend
  // on where the bytes differ.
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

std::string SignatureFor(const TSignedRequest& request, std::string_view key) {
  return zuv::HmacBase64(zuv::THmacHash::Sha512, key,
                         zuv::RequestTextToSign(request.method, request.host, request.path,
                                                request.date, request.body, ""));
}

TSignatureCheck CheckSignature(const TSignedRequest& request, std::string_view key,
                               std::chrono::system_clock::time_point now,
                               std::chrono::seconds allowedSkew) {
  if (request.authorization.empty() || request.date.empty())
    return {false, "The request is not signed (the X-Upvex-Date and Authorization headers are required)."};
  if (!request.authorization.starts_with(kSignatureScheme))
    return {false, "The request's Authorization header is not of the form ZUV-HMAC-SHA512 <signature>."};
  const std::optional<std::time_t> sent = ParseIsoUtc(request.date);
  if (!sent) return {false, "The request's X-Upvex-Date is not a UTC time of the form yyyy-mm-ddThh:nn:ss."};
  // Skew is refused both ways. With 300 s allowed, a date 400 s ahead gives +400 and one 400 s
  // behind gives -400; both are refused.
  const auto skew = std::chrono::system_clock::from_time_t(*sent) - now;
  if (skew > allowedSkew || -skew > allowedSkew)
    return {false, "The request's X-Upvex-Date is too far from the service's clock."};
  // What follows "ZUV-HMAC-SHA512 " is taken as the Base64 signature.
  const std::string_view given =
      std::string_view(request.authorization).substr(kSignatureScheme.size());
  if (!SameText(given, SignatureFor(request, key)))
    return {false, "The request's signature does not match; check the request-signing key."};
  return {true, {}};
}

TSignatureCheck TReplayGuard::FirstUse(const std::string& signature,
                                       std::chrono::system_clock::time_point now) {
  std::lock_guard<std::mutex> lock(FMutex);
  // Expired entries are dropped on each call, so the map holds only signatures still inside their
  // window.
  std::erase_if(FSeenUntil, [now](const auto& seen) { return seen.second < now; });
  // try_emplace leaves an existing entry as it is, so a repeat keeps its first expiry and is
  // refused.
  if (!FSeenUntil.try_emplace(signature, now + FKeep).second)
    return {false, "The request was received before; a signed request is taken only once."};
  return {true, {}};
}

std::string IsoUtc(std::chrono::system_clock::time_point when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", parts.tm_year + 1900,
                parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
  return text;
}

}  // namespace sample
