#include "request_scanner.h"

#include <httplib.h>
#include <strings.h>

#include <algorithm>
#include <array>
#include <optional>

namespace sample {

namespace {

using TScanVerdict = TRequestScan::TVerdict;

// The library's longest header line; a longer one makes it refuse the request.
constexpr std::size_t kLongestHeaderLine = 8192;

TRequestScan Partial() { return {}; }
TRequestScan WholeAt(std::size_t size) { return {TScanVerdict::Whole, size, 0}; }
TRequestScan RefusedWith(int status) { return {TScanVerdict::Refused, 0, status}; }
TRequestScan BadRequest() { return RefusedWith(400); }

// Ends in CRLF and holds no other CR and no NUL. Readers differ on where a line that ends in
// a bare LF or holds a bare CR ends, and the library reads the request line as a C string.
bool IsCleanLine(std::string_view line) {
  return line.ends_with("\r\n") && line.find_first_of(std::string_view("\r\0", 2)) == line.size() - 2;
}

bool SameName(std::string_view name, const char* wanted) {
  return name.size() == std::char_traits<char>::length(wanted) && strncasecmp(name.data(), wanted, name.size()) == 0;
}

bool IsSpaceOrTab(char c) { return c == ' ' || c == '\t'; }

void SkipSpaceAndTab(std::string_view& text) {
  while (!text.empty() && IsSpaceOrTab(text.front())) text.remove_prefix(1);
}

std::string_view WithoutSpaceAndTabAround(std::string_view text) {
  SkipSpaceAndTab(text);
  while (!text.empty() && IsSpaceOrTab(text.back())) text.remove_suffix(1);
  return text;
}

bool IsTokenChar(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool IsToken(std::string_view text) { return !text.empty() && std::all_of(text.begin(), text.end(), IsTokenChar); }

// Takes a token from the start of `text`; false when none is there.
bool TakeToken(std::string_view& text) {
  const auto length = static_cast<std::size_t>(std::find_if_not(text.begin(), text.end(), IsTokenChar) - text.begin());
  text.remove_prefix(length);
  return length > 0;
}

bool IsQuotableChar(unsigned char c) { return c == '\t' || (c >= 0x20 && c != 0x7f); }

// Takes a quoted string from the start of `text`; false when none is there.
bool TakeQuoted(std::string_view& text) {
  if (!text.starts_with('"')) return false;
  for (std::size_t i = 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      text.remove_prefix(i + 1);
      return true;
    }
    if (c == '\\' && ++i == text.size()) return false;
    if (!IsQuotableChar(static_cast<unsigned char>(text[i]))) return false;
  }
  return false;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A chunk's size line without its CRLF: hexadecimal digits, then extensions ";name" or
// ";name=value", which tell nothing here. Nothing else: the library would read a size from
// "0x5", "+5" or " 5" too, other readers not.
std::optional<std::uint64_t> ChunkSize(std::string_view line) {
  std::uint64_t size = 0;
  std::size_t digits = 0;
  for (; digits < line.size() && HexValue(line[digits]) >= 0; ++digits)
    size = size > (UINT64_MAX >> 4) ? UINT64_MAX : size << 4 | static_cast<std::uint64_t>(HexValue(line[digits]));
  if (digits == 0) return std::nullopt;
  line.remove_prefix(digits);
  while (!line.empty()) {
    SkipSpaceAndTab(line);
    if (!line.starts_with(';')) return std::nullopt;
    line.remove_prefix(1);
    SkipSpaceAndTab(line);
    if (!TakeToken(line)) return std::nullopt;
    std::string_view value = line;
    SkipSpaceAndTab(value);
    if (!value.starts_with('=')) continue;
    value.remove_prefix(1);
    SkipSpaceAndTab(value);
    if (!TakeToken(value) && !TakeQuoted(value)) return std::nullopt;
    line = value;
  }
  return size;
}

bool IsLibraryMethod(const std::string& method) {
  static const std::array<std::string_view, 10> kMethods{"GET",     "HEAD",    "POST",  "PUT",   "DELETE",
                                                         "CONNECT", "OPTIONS", "TRACE", "PATCH", "PRI"};
  for (std::string_view known : kMethods)
    if (method == known) return true;
  return false;
}

// Whether the library reads a body for the request: for these methods, and for DELETE only
// when it has a Content-Length. For any other it would take the body for the next request.
bool LibraryReadsBody(const std::string& method, bool hasLength) {
  return method == "POST" || method == "PUT" || method == "PATCH" || method == "PRI" ||
         (method == "DELETE" && hasLength);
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

TRequestScan TRequestScanner::Scan(std::string_view bytes) {
  for (;;) {
    const TPart part = FPart;
    TRequestScan scan = part == TPart::RequestLine ? ScanRequestLine(bytes)
                        : part == TPart::Headers   ? ScanHeaders(bytes)
                                                   : ScanBody(bytes);
    if (scan.verdict != TScanVerdict::Partial || FPart == part) return scan;
  }
}

// As the library takes a request line: it splits at spaces into a method it knows, a target
// with at most one '?' and HTTP/1.0 or HTTP/1.1.
TRequestScan TRequestScanner::ScanRequestLine(std::string_view bytes) {
  const std::string_view line = NextLine(bytes);
  if (line.empty()) return bytes.size() - FPos > FLimits.requestLine ? RefusedWith(414) : Partial();
  if (line.size() > FLimits.requestLine) return RefusedWith(414);
  if (!IsCleanLine(line)) return BadRequest();
  const std::string_view content = line.substr(0, line.size() - 2);
  std::array<std::string, 3> parts;
  std::size_t count = 0;
  httplib::detail::split(content.data(), content.data() + content.size(), ' ', [&](const char* b, const char* e) {
    if (count < parts.size()) parts[count].assign(b, e);
    ++count;
  });
  if (count != 3 || !IsLibraryMethod(parts[0]) || (parts[2] != "HTTP/1.1" && parts[2] != "HTTP/1.0"))
    return BadRequest();
  std::size_t targetParts = 0;
  httplib::detail::split(parts[1].data(), parts[1].data() + parts[1].size(), '?',
                         [&](const char*, const char*) { ++targetParts; });
  if (targetParts > 2) return BadRequest();
  FMethod = std::move(parts[0]);
  FTarget = std::move(parts[1]);
  FHttp10 = parts[2] == "HTTP/1.0";
  FPart = TPart::Headers;
  return Partial();
}

TRequestScan TRequestScanner::ScanHeaders(std::string_view bytes) {
  for (;;) {
    const std::string_view line = NextLine(bytes);
    if (line.empty()) return bytes.size() > FLimits.head ? RefusedWith(431) : Partial();
    if (FPos > FLimits.head) return RefusedWith(431);
    if (!IsCleanLine(line) || line.size() > kLongestHeaderLine) return BadRequest();
    if (line.size() == 2) return StartBody();
    if (!TakeHeader(line.substr(0, line.size() - 2))) return BadRequest();
  }
}

// A header line is a name (a token), a colon and the value between spaces and tabs. A line
// that starts with white space would continue the one before it, which the library reads as
// a line of its own; white space before the colon makes the name another one to the library.
// Of the headers that say where a request ends, each must mean the same to every reader.
bool TRequestScanner::TakeHeader(std::string_view line) {
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos || !IsToken(line.substr(0, colon))) return false;
  const std::string_view name = line.substr(0, colon);
  const std::string_view value = WithoutSpaceAndTabAround(line.substr(colon + 1));
  if (SameName(name, "Content-Length")) return TakeLength(value);
  if (SameName(name, "Transfer-Encoding")) {
    // The library reads the first such header alone, and knows no coding but chunked.
    if (FHasTransferEncoding || value.size() != 7 || strncasecmp(value.data(), "chunked", 7) != 0) return false;
    FHasTransferEncoding = true;
  } else if (SameName(name, "Expect") && !FHasExpect && !value.empty()) {
    // As the library: the first Expect with a value counts, URL-decoded.
    FHasExpect = true;
    FExpectsContinue = httplib::detail::decode_url(std::string(value), false) == "100-continue";
  }
  return true;
}

// One run of digits, and the same number as any Content-Length before it: the library reads
// the first one alone, and reads "+4" or "4, 5" as 4.
bool TRequestScanner::TakeLength(std::string_view value) {
  if (value.empty()) return false;
  std::uint64_t length = 0;
  for (const char c : value) {
    if (c < '0' || c > '9') return false;
    length = length > (UINT64_MAX - 9) / 10 ? UINT64_MAX : length * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (FHasLength && length != FLength) return false;
  FHasLength = true;
  FLength = length;
  return true;
}

TRequestScan TRequestScanner::StartBody() {
  FBodyStart = FPos;
  if (FHasTransferEncoding)
    FBody = TBody::Chunked;
  else if (FLength > 0)
    FBody = TBody::Length;
  // Without either, a request has no body, whatever its method.
  if (FBody == TBody::None) return WholeAt(FPos);
  if (!LibraryReadsBody(FMethod, FHasLength)) return BadRequest();
  if (FBody == TBody::Length && FLength > FLimits.body) return RefusedWith(413);
  FEndsConnection = FBody == TBody::Chunked && (FHasLength || FHttp10);
  FPart = TPart::Body;
  return Partial();
}

TRequestScan TRequestScanner::ScanBody(std::string_view bytes) {
  if (FBody == TBody::Length)
    return bytes.size() - FBodyStart >= FLength ? WholeAt(FBodyStart + static_cast<std::size_t>(FLength))
                                                : Partial();
  const TRequestScan scan = ScanChunks(bytes);
  if (scan.verdict == TScanVerdict::Refused) return scan;
  // Chunks give their size only as they come.
  const std::size_t bodySoFar = (scan.verdict == TScanVerdict::Whole ? scan.size : bytes.size()) - FBodyStart;
  return bodySoFar > FLimits.body ? RefusedWith(413) : scan;
}

// The steps of chunks: a size line, the data and its CRLF; after the size 0 the empty line at
// once (the library takes no trailer lines).
TRequestScan TRequestScanner::ScanChunks(std::string_view bytes) {
  for (;;) {
    switch (FChunkStep) {
      case TChunkStep::SizeLine: {
        const std::string_view line = NextLine(bytes);
        if (line.empty()) return Partial();
        if (!IsCleanLine(line)) return BadRequest();
        const std::optional<std::uint64_t> size = ChunkSize(line.substr(0, line.size() - 2));
        if (!size) return BadRequest();
        if (*size > FLimits.body) return RefusedWith(413);
        FChunkLeft = *size;
        FChunkStep = *size == 0 ? TChunkStep::Terminator : TChunkStep::Data;
        break;
      }
      case TChunkStep::Data:
        if (bytes.size() - FPos < FChunkLeft) return Partial();
        FPos = FSearched = FPos + static_cast<std::size_t>(FChunkLeft);
        FChunkStep = TChunkStep::DataEnd;
        break;
      case TChunkStep::DataEnd:
      case TChunkStep::Terminator: {
        if (bytes.size() - FPos < 2) return Partial();
        if (bytes.substr(FPos, 2) != "\r\n") return BadRequest();
        FPos = FSearched = FPos + 2;
        if (FChunkStep == TChunkStep::Terminator) return WholeAt(FPos);
        FChunkStep = TChunkStep::SizeLine;
        break;
      }
    }
  }
}

}  // namespace sample
