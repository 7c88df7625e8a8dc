// TRequestScanner: tells from the bytes a connection has sent so far whether its next HTTP
// request is whole, reading them as the server library (cpp-httplib) reads a request: the
// request line, header lines ending in CRLF up to an empty one, then for the methods that carry
// one a body by Transfer-Encoding: chunked, by Content-Length, or up to the end of the
// connection. A request goes to a worker only once it is whole, so no worker waits for a
// client. What the library would refuse at once is "whole" as far as it got (the library then
// answers it); what could only grow past the size limits is refused here with its status.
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

  // `bytes`: what arrived since the request began, the same start each time, only growing;
  // `ended`: the client sends nothing more. Each call goes on from where the last one stopped.
  TRequestScan Scan(std::string_view bytes, bool ended);
  // The head is whole and asks for "100-continue" before a body that is still to come.
  bool AwaitsContinue() const { return FPart == TPart::Body && FExpectsContinue; }
  // How many bytes the whole request takes when its head says so (Content-Length), else 0.
  std::size_t KnownSize() const;
  // The method and target of a valid request line, empty until one is read.
  const std::string& Method() const { return FMethod; }
  const std::string& Target() const { return FTarget; }

 private:
  enum class TPart { RequestLine, Headers, Body };
  enum class TBody { Length, Chunked, ToTheEnd };
  enum class TChunkStep { SizeLine, Data, DataEnd, Terminator };

  // The next line (its "\n" included) from FPos on, or empty when it has not ended yet.
  std::string_view NextLine(std::string_view bytes);
  TRequestScan ScanRequestLine(std::string_view bytes);
  TRequestScan ScanHeaders(std::string_view bytes);
  TRequestScan StartBody();
  TRequestScan ScanBody(std::string_view bytes, bool ended);
  TRequestScan ScanChunks(std::string_view bytes);
  void TakeHeader(std::string_view line);

  TRequestSizeLimits FLimits;
  TPart FPart = TPart::RequestLine;
  std::size_t FPos = 0;       // where the next line or chunk begins
  std::size_t FSearched = 0;  // how far the current line was searched for its end
  std::string FMethod;
  std::string FTarget;
  bool FCarriesBody = false;
  bool FHasLength = false;
  std::uint64_t FLength = 0;
  bool FHasTransferEncoding = false;
  bool FChunked = false;
  bool FHasExpect = false;
  bool FExpectsContinue = false;
  TBody FBody = TBody::ToTheEnd;
  std::size_t FBodyStart = 0;
  TChunkStep FChunkStep = TChunkStep::SizeLine;
  std::uint64_t FChunkLeft = 0;
};

}  // namespace sample
