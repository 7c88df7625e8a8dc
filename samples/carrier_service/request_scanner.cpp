#include "request_scanner.h"

#include <httplib.h>
#include <strings.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>

namespace sample {

namespace {

using TScanVerdict = TRequestScan::TVerdict;

// The library's longest header line; a longer one makes it refuse the request.
constexpr std::size_t kLongestHeaderLine = 8192;

TRequestScan Partial() { return {}; }
TRequestScan WholeAt(std::size_t size) { return {TScanVerdict::Whole, size, 0}; }
TRequestScan RefusedWith(int status) { return {TScanVerdict::Refused, 0, status}; }

bool EndsWithCrLf(std::string_view line) { return line.ends_with("\r\n"); }

bool SameName(std::string_view name, const char* wanted) {
  return name.size() == std::char_traits<char>::length(wanted) && strncasecmp(name.data(), wanted, name.size()) == 0;
}

bool IsSpaceOrTab(char c) { return c == ' ' || c == '\t'; }

bool IsLibraryMethod(const std::string& method) {
  static const std::array<std::string_view, 10> kMethods{"GET",     "HEAD",    "POST",  "PUT",   "DELETE",
                                                         "CONNECT", "OPTIONS", "TRACE", "PATCH", "PRI"};
  for (std::string_view known : kMethods)
    if (method == known) return true;
  return false;
}

// The methods whose requests the library reads a body for.
bool CarriesBody(const std::string& method) {
  return method == "POST" || method == "PUT" || method == "PATCH" || method == "PRI" || method == "DELETE";
}

}  // namespace

std::size_t TRequestScanner::KnownSize() const {
  if (FPart != TPart::Body || FBody != TBody::Length) return 0;
  return FBodyStart + static_cast<std::size_t>(FLength);
}

std::string_view TRequestScanner::NextLine(std::string_view bytes) {
  const std::size_t end = bytes.find('\n', std::max(FPos, FSearched));
  if (end == std::string_view::npos) {
    FSearched = bytes.size();
    return {};
  }
  const std::string_view line = bytes.substr(FPos, end + 1 - FPos);
  FPos = FSearched = end + 1;
  return line;
}

TRequestScan TRequestScanner::Scan(std::string_view bytes, bool ended) {
  for (;;) {
    const TPart part = FPart;
    TRequestScan scan = part == TPart::RequestLine ? ScanRequestLine(bytes)
                        : part == TPart::Headers   ? ScanHeaders(bytes)
                                                   : ScanBody(bytes, ended);
    if (scan.verdict != TScanVerdict::Partial || FPart == part) return scan;
  }
}

// As the library takes a request line: it ends in CRLF, splits at spaces into a method it
// knows, a target with at most one '?' and HTTP/1.0 or HTTP/1.1.
TRequestScan TRequestScanner::ScanRequestLine(std::string_view bytes) {
  const std::string_view line = NextLine(bytes);
  if (line.empty()) return bytes.size() - FPos > FLimits.requestLine ? RefusedWith(414) : Partial();
  if (line.size() > FLimits.requestLine) return RefusedWith(414);

  // The library reads the line as a C string: a NUL byte ends it early.
  const bool valid = [&] {
    if (line.find('\0') != std::string_view::npos || !EndsWithCrLf(line)) return false;
    const std::string_view content = line.substr(0, line.size() - 2);
    std::array<std::string, 3> parts;
    std::size_t count = 0;
    httplib::detail::split(content.data(), content.data() + content.size(), ' ',
                           [&](const char* b, const char* e) {
                             if (count < parts.size()) parts[count].assign(b, e);
                             ++count;
                           });
    if (count != 3 || !IsLibraryMethod(parts[0]) || (parts[2] != "HTTP/1.1" && parts[2] != "HTTP/1.0"))
      return false;
    std::size_t targetParts = 0;
    httplib::detail::split(parts[1].data(), parts[1].data() + parts[1].size(), '?',
                           [&](const char*, const char*) { ++targetParts; });
    if (targetParts > 2) return false;
    FMethod = std::move(parts[0]);
    FTarget = std::move(parts[1]);
    return true;
  }();
  // The library answers a wrong request line at once, without its headers.
  if (!valid) return WholeAt(FPos);
  FCarriesBody = CarriesBody(FMethod);
  FPart = TPart::Headers;
  return Partial();
}

TRequestScan TRequestScanner::ScanHeaders(std::string_view bytes) {
  for (;;) {
    const std::string_view line = NextLine(bytes);
    if (line.empty()) return bytes.size() > FLimits.head ? RefusedWith(431) : Partial();
    if (FPos > FLimits.head) return RefusedWith(431);
    if (!EndsWithCrLf(line)) continue;  // the library passes over a line that ends in a bare LF
    if (line.size() == 2) return StartBody();
    if (line.size() > kLongestHeaderLine) return WholeAt(FPos);  // the library refuses it here
    TakeHeader(line.substr(0, line.size() - 2));
  }
}

// As the library parses a header line: the name up to the first ':', the value without the
// spaces and tabs around it and URL-decoded; a line without ':' or value is passed over. Of
// headers named alike (in any case), the first counts. Only the headers that say where the
// request ends are looked at, so only their values are decoded.
void TRequestScanner::TakeHeader(std::string_view line) {
  while (!line.empty() && IsSpaceOrTab(line.back())) line.remove_suffix(1);
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return;
  const std::string_view name = line.substr(0, colon);
  const bool length = SameName(name, "Content-Length") && !FHasLength;
  const bool transferEncoding = SameName(name, "Transfer-Encoding") && !FHasTransferEncoding;
  const bool expect = SameName(name, "Expect") && !FHasExpect;
  if (!length && !transferEncoding && !expect) return;
  std::size_t valueStart = colon + 1;
  while (valueStart < line.size() && IsSpaceOrTab(line[valueStart])) ++valueStart;
  if (valueStart == line.size()) return;
  const std::string value = httplib::detail::decode_url(std::string(line.substr(valueStart)), false);
  if (length) {
    FHasLength = true;
    FLength = std::strtoull(value.c_str(), nullptr, 10);
  } else if (transferEncoding) {
    FHasTransferEncoding = true;
    FChunked = strcasecmp(value.c_str(), "chunked") == 0;
  } else {
    FHasExpect = true;
    FExpectsContinue = value == "100-continue";
  }
}

TRequestScan TRequestScanner::StartBody() {
  FBodyStart = FPos;
  if (!FCarriesBody) return WholeAt(FPos);
  FPart = TPart::Body;
  if (FChunked) {
    FBody = TBody::Chunked;
  } else if (FHasLength) {
    if (FLength > FLimits.body) return RefusedWith(413);
    FBody = TBody::Length;
  } else {
    FBody = TBody::ToTheEnd;
  }
  return Partial();
}

TRequestScan TRequestScanner::ScanBody(std::string_view bytes, bool ended) {
  if (FBody == TBody::Length)
    return bytes.size() - FBodyStart >= FLength ? WholeAt(FBodyStart + static_cast<std::size_t>(FLength))
                                                : Partial();
  const TRequestScan scan = FBody == TBody::Chunked ? ScanChunks(bytes) : ended ? WholeAt(bytes.size()) : Partial();
  // Chunks and a body that runs to the end give their size only as they come.
  const std::size_t bodySoFar = (scan.verdict == TScanVerdict::Whole ? scan.size : bytes.size()) - FBodyStart;
  return bodySoFar > FLimits.body ? RefusedWith(413) : scan;
}

// The steps of the library's chunk reader: a size line (hexadecimal), the data, a line that
// must be empty (any other ends the body), and after the size 0 one more line (which must be
// empty, or the library refuses the request: no trailers).
TRequestScan TRequestScanner::ScanChunks(std::string_view bytes) {
  for (;;) {
    switch (FChunkStep) {
      case TChunkStep::SizeLine: {
        const std::string_view line = NextLine(bytes);
        if (line.empty()) return Partial();
        const std::string text(line);
        char* end = nullptr;
        const unsigned long size = std::strtoul(text.c_str(), &end, 16);
        if (end == text.c_str() || size == ULONG_MAX) return WholeAt(FPos);  // the library refuses it
        if (size > FLimits.body) return RefusedWith(413);
        FChunkLeft = size;
        FChunkStep = size == 0 ? TChunkStep::Terminator : TChunkStep::Data;
        break;
      }
      case TChunkStep::Data:
        if (bytes.size() - FPos < FChunkLeft) return Partial();
        FPos = FSearched = FPos + static_cast<std::size_t>(FChunkLeft);
        FChunkStep = TChunkStep::DataEnd;
        break;
      case TChunkStep::DataEnd: {
        const std::string_view line = NextLine(bytes);
        if (line.empty()) return Partial();
        if (line != "\r\n") return WholeAt(FPos);
        FChunkStep = TChunkStep::SizeLine;
        break;
      }
      case TChunkStep::Terminator:
        if (NextLine(bytes).empty()) return Partial();
        return WholeAt(FPos);
    }
  }
}

}  // namespace sample
