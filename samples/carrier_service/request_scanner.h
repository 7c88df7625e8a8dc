// TRequestScanner: tells from the bytes a connection has sent so far whether its next HTTP
// request is whole. It frames a request by HTTP/1.1's rules: the request line and header
// lines, each ending in CRLF, up to an empty one; then a body in chunks when the head says
// Transfer-Encoding: chunked, else of the Content-Length, else none. A request goes to a
// worker only once it is whole, so no worker waits for a client.
//
// The server library (cpp-httplib) then reads the request again. So that both, and any
// other reader of the same bytes, end the request at the same byte, what is not framed
// beyond doubt is refused here with 400 and never reaches the library: a line ending in a
// bare LF, a bare CR or NUL, a folded header line or a header name that is no token (space
// before the colon), a Content-Length that is not one run of digits or that differs from
// another, a Transfer-Encoding other than one "chunked", a body on a method the library reads
// none for, a malformed chunk, trailer lines. What could only grow past the size limits is
// refused with its status.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace sample {

struct TRequestSizeLimits {
  std::size_t requestLine = 8192;        // the library's longest request line; 414 beyond
  std::size_t head = 64 * 1024;          // request line and header lines; 431 beyond
  std::size_t body = 4 * 1024 * 1024;    // 413 beyond
};

struct TRequestScan {
  enum class TVerdict { Partial, Whole, Refused };
  TVerdict verdict = TVerdict::Partial;
  std::size_t size = 0;  // Whole: how many of the bytes make the request
  int status = 0;        // Refused: the status to answer
};

class TRequestScanner {
 public:
  explicit TRequestScanner(TRequestSizeLimits limits) : FLimits(limits) {}

  // `bytes`: what arrived since the request began, the same start each time, only growing.
  // Each call goes on from where the last one stopped.
  TRequestScan Scan(std::string_view bytes);
  // The head is whole and asks for "100-continue" before a body that is still to come.
  bool AwaitsContinue() const { return FPart == TPart::Body && FExpectsContinue; }
  // How many bytes the whole request takes when its head says so (Content-Length), else 0.
  std::size_t KnownSize() const;
  // Once whole: the request has a body after its head (by its length or in chunks).
  bool HasBody() const { return FBody != TBody::None; }
  // Once whole: its head was framed by Transfer-Encoding where a reader of HTTP/1.0 or of
  // Content-Length would frame it otherwise, so the connection ends after the answer.
  bool EndsConnection() const { return FEndsConnection; }
  // The method and target of a valid request line, empty until one is read.
  const std::string& Method() const { return FMethod; }
  const std::string& Target() const { return FTarget; }

 private:
  enum class TPart { RequestLine, Headers, Body };
  enum class TBody { None, Length, Chunked };
  enum class TChunkStep { SizeLine, Data, DataEnd, Terminator };

  // The next line (its "\n" included) from FPos on, or empty when it has not ended yet.
  std::string_view NextLine(std::string_view bytes);
  TRequestScan ScanRequestLine(std::string_view bytes);
  TRequestScan ScanHeaders(std::string_view bytes);
  TRequestScan StartBody();
  TRequestScan ScanBody(std::string_view bytes);
  TRequestScan ScanChunks(std::string_view bytes);
  bool TakeHeader(std::string_view line);
  bool TakeLength(std::string_view value);

  TRequestSizeLimits FLimits;
  TPart FPart = TPart::RequestLine;
  std::size_t FPos = 0;       // where the next line or chunk begins
  std::size_t FSearched = 0;  // how far the current line was searched for its end
  std::string FMethod;
  std::string FTarget;
  bool FHttp10 = false;
  bool FHasLength = false;
  std::uint64_t FLength = 0;
  bool FHasTransferEncoding = false;
  bool FHasExpect = false;
  bool FExpectsContinue = false;
  TBody FBody = TBody::None;
  bool FEndsConnection = false;
  std::size_t FBodyStart = 0;
  TChunkStep FChunkStep = TChunkStep::SizeLine;
  std::uint64_t FChunkLeft = 0;
};

}  // namespace sample
