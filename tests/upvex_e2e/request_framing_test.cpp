// Where the sample carrier service ends one request and begins the next. A head that readers
// of HTTP may frame differently gets 400 and the connection closes, so a request hidden in
// another's body is never served; a request without a body is answered at once, whatever its
// method; and for any bytes, the requests the server library answers are those the service's
// reader split them into, or the connection gets 400 and closes.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bounded_server.h"
#include "request_scanner.h"
#include "support/program_run.h"
#include "support/service_client.h"
#include "support/service_program.h"
#include "support/temp_dir.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

// Generous for a loaded machine, and well below the service's read time-out of 10 s: an
// answer that comes only at the time-out does not come within it.
constexpr auto kAtOnce = 5s;

// The built service, printing a line for each request it answers.
class PrintingService {
 public:
  PrintingService()
      : run_(ServiceProgram(), {"--key-file", keyFolder_.Write("key", kServiceKey + "\n"), "--port", "0"}),
        port_(run_.Port()) {}
  int Port() const { return port_; }
  // What it printed up to its answer to a GET of `marker`, asked for on a connection of its
  // own once the connections before are done with.
  std::string PrintedUpTo(const std::string& marker) {
    RawConnection connection(port_);
    connection.Send("GET " + marker + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    connection.ReadUntil("\r\n\r\n", 10s);
    return run_.OutputWith("GET " + marker + " ");
  }

 private:
  testsupport::TempDir keyFolder_;
  ServiceRun run_;
  int port_ = 0;
};

const std::string kPostHead = "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\n";
const std::string kHidden = "GET /hidden-second HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

std::string ChunkSizeLine(std::size_t size) {
  char line[24];
  std::snprintf(line, sizeof line, "%zx\r\n", size);
  return line;
}

// A body in chunks whose one chunk is the hidden request. Its size line takes 4 bytes: a
// reader of "Content-Length: 4" finds the hidden request right after the body.
std::string ChunksHidingTheRequest() { return ChunkSizeLine(kHidden.size()) + kHidden + "\r\n0\r\n\r\n"; }

// What came on the connection until the service closed it, or "(still open)" after the limit.
std::string AnswerUntilClosed(RawConnection& connection, std::chrono::milliseconds limit = 10s) {
  return connection.AnswerUntilClosed(limit).value_or("(still open)");
}

std::size_t AnswersIn(const std::string& received) {
  std::size_t answers = received.starts_with("HTTP/1.1 ") ? 1 : 0;
  for (std::size_t at = received.find("\r\nHTTP/1.1 "); at != std::string::npos;
       at = received.find("\r\nHTTP/1.1 ", at + 1))
    ++answers;
  return answers;
}

TEST(SampleServiceFraming, AHeadThatReadersMayFrameOtherwiseGets400AndTheRequestInItsBodyIsNeverServed) {
  PrintingService service;
  ASSERT_GT(service.Port(), 0);
  const std::string hiding = ChunksHidingTheRequest();
  ASSERT_TRUE(hiding.starts_with(ChunkSizeLine(kHidden.size())) && ChunkSizeLine(kHidden.size()).size() == 4);
  const std::string otherLength = "Content-Length: " + std::to_string(hiding.size()) + "\r\n";
  struct Case {
    std::string name;
    std::string request;
  };
  const std::vector<Case> cases = {
      {"codings that are not chunked alone",
       kPostHead + "Content-Length: 4\r\nTransfer-Encoding: identity, chunked\r\n\r\n" + hiding},
      {"a coding list that ends in another coding",
       kPostHead + "Content-Length: 4\r\nTransfer-Encoding: chunked, identity\r\n\r\n" + hiding},
      {"codings over two lines",
       kPostHead + "Content-Length: 4\r\nTransfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n" + hiding},
      {"chunked twice", kPostHead + "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n" + hiding},
      {"a space before the colon", kPostHead + "Content-Length: 4\r\nTransfer-Encoding : chunked\r\n\r\n" + hiding},
      {"a folded value", kPostHead + "Content-Length: 4\r\nTransfer-Encoding:\r\n chunked\r\n\r\n" + hiding},
      {"a folded line", kPostHead + "Content-Length: 4\r\nX-Note: a\r\n\tTransfer-Encoding: chunked\r\n\r\n" + hiding},
      {"a header line ending in a bare LF",
       kPostHead + "Content-Length: 4\r\nTransfer-Encoding: chunked\n\r\n" + hiding},
      {"the empty line a bare LF", kPostHead + "Content-Length: 4\r\nTransfer-Encoding: chunked\r\n\n" + hiding},
      {"a bare CR in a header line",
       kPostHead + "Content-Length: 4\r\nX-Note: a\rTransfer-Encoding: chunked\r\n\r\n" + hiding},
      {"two different lengths", kPostHead + "Content-Length: 4\r\n" + otherLength + "\r\n" + hiding},
      {"a length with a sign", kPostHead + "Content-Length: +4\r\n\r\n" + hiding},
      {"a length list", kPostHead + "Content-Length: 4, " + std::to_string(hiding.size()) + "\r\n\r\n" + hiding},
      {"a length that is URL-encoded", kPostHead + "Content-Length: %34\r\n\r\n" + hiding},
      {"a body on GET", "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n" + otherLength + "\r\n" + hiding},
      {"chunks on a DELETE", "DELETE / HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n" + hiding},
      {"a chunk without its CRLF",
       kPostHead + "Transfer-Encoding: chunked\r\n\r\n3\r\nabcX\r\n" + kHidden + "0\r\n\r\n"},
      {"a trailer line", kPostHead + "Transfer-Encoding: chunked\r\n\r\n0\r\nX-Trailer: 1\r\n\r\n" + kHidden},
      {"a chunk size with 0x", kPostHead + "Transfer-Encoding: chunked\r\n\r\n0x" + hiding},
      {"a chunk size line ending in a bare LF",
       kPostHead + "Transfer-Encoding: chunked\r\n\r\n" + hiding.substr(0, 2) + "\n" + hiding.substr(4)},
      {"a request line ending in a bare LF", "POST / HTTP/1.1\nContent-Length: 4\r\n\r\n" + hiding},
  };
  std::size_t printed = 0;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    RawConnection client(service.Port());
    ASSERT_TRUE(client.Connected()) << c.name;
    client.Send(c.request);
    // Refused at once, not at the read time-out, which answers 400 too.
    const std::string received = AnswerUntilClosed(client, kAtOnce);
    EXPECT_TRUE(received.starts_with("HTTP/1.1 400 Bad Request\r\n")) << c.name << ":\n" << received;
    EXPECT_EQ(AnswersIn(received), 1u) << c.name << ":\n" << received;
    const std::string output = service.PrintedUpTo("/after-case-" + std::to_string(i));
    EXPECT_FALSE(Contains(output.substr(printed), "/hidden-second")) << c.name << ":\n" << output.substr(printed);
    printed = output.size();
  }
}

TEST(SampleServiceFraming, ChunksWithALengthOrInHttp10AreReadAsChunksAndTheConnectionClosesAfterTheAnswer) {
  PrintingService service;
  ASSERT_GT(service.Port(), 0);
  const std::vector<std::string> requests = {
      kPostHead + "Content-Length: 4\r\nTransfer-Encoding: chunked\r\n\r\n" + ChunksHidingTheRequest(),
      kPostHead + "Transfer-Encoding: chunked\r\nContent-Length: 4\r\n\r\n" + ChunksHidingTheRequest(),
      "POST / HTTP/1.0\r\nConnection: keep-alive\r\nTransfer-Encoding: chunked\r\n\r\n" + ChunksHidingTheRequest(),
  };
  std::size_t printed = 0;
  for (std::size_t i = 0; i < requests.size(); ++i) {
    RawConnection client(service.Port());
    ASSERT_TRUE(client.Connected());
    // A request that may come after it on the connection is not answered.
    client.Send(requests[i] + "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    const std::string received = AnswerUntilClosed(client);
    // The service has no POST at "/": the body was read whole, the hidden request with it.
    EXPECT_TRUE(received.starts_with("HTTP/1.1 404 Not Found\r\n")) << requests[i] << "\n" << received;
    EXPECT_TRUE(Contains(received, "\r\nConnection: close\r\n")) << received;
    EXPECT_EQ(AnswersIn(received), 1u) << received;
    const std::string output = service.PrintedUpTo("/after-request-" + std::to_string(i));
    EXPECT_TRUE(Contains(output.substr(printed), "POST / 404\n")) << output.substr(printed);
    EXPECT_FALSE(Contains(output.substr(printed), "/hidden-second")) << output.substr(printed);
    printed = output.size();
  }
}

TEST(SampleServiceFraming, ARequestWithoutABodyIsAnsweredAtOnceWhateverItsMethod) {
  RunningService service;
  ASSERT_GT(service.Port(), 0) << service.Output();
  for (const char* method : {"DELETE", "POST", "PUT", "PATCH", "OPTIONS", "GET"}) {
    RawConnection client(service.Port());
    ASSERT_TRUE(client.Connected()) << method;
    client.Send(std::string(method) + " /nothing HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    const std::string answer = client.ReadUntil("\r\n\r\n", kAtOnce);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 404 Not Found\r\n")) << method << ": " << answer;
    // The connection is in step: the next request on it is answered too.
    client.Send("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_TRUE(Contains(client.ReadUntil("POST /acord/quote", kAtOnce), "HTTP/1.1 200 OK\r\n")) << method;
  }
}

// A server of the sample service's kind that answers every request 200 and records each
// answer, its own and its reader's, as "method path status".
class RecordingServer {
 public:
  RecordingServer() : server_(sample::TServerLimits{}) {
    const auto ok = [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); };
    server_.Routes().Get(".*", ok).Post(".*", ok).Put(".*", ok).Patch(".*", ok).Delete(".*", ok).Options(".*", ok);
    server_.SetLogger([this](const httplib::Request& req, const httplib::Response& res) {
      std::lock_guard lock(mutex_);
      record_.push_back(req.method + " " + req.path + " " + std::to_string(res.status));
    });
    port_ = server_.Start(0);
  }
  int Port() const { return port_; }
  std::vector<std::string> TakeRecord() {
    std::lock_guard lock(mutex_);
    return std::exchange(record_, {});
  }

 private:
  sample::TBoundedServer server_;
  int port_ = 0;
  std::mutex mutex_;
  std::vector<std::string> record_;
};

// The record the server must make of the bytes sent whole on one connection: the requests
// its reader splits them into, each answered 200, up to one the library closes the
// connection after; then the reader's refusal, or 400 for a request the client cut short.
std::vector<std::string> RecordOfTheSplit(std::string_view bytes) {
  std::vector<std::string> record;
  while (!bytes.empty()) {
    sample::TRequestScanner scanner{sample::TRequestSizeLimits{}};
    const sample::TRequestScan scan = scanner.Scan(bytes);
    const std::string said = scanner.Method() + " " + scanner.Target().substr(0, scanner.Target().find('?')) + " ";
    if (scan.verdict != sample::TRequestScan::TVerdict::Whole) {
      if (!scanner.Method().empty())
        record.push_back(said +
                         std::to_string(scan.verdict == sample::TRequestScan::TVerdict::Refused ? scan.status : 400));
      break;
    }
    record.push_back(said + "200");
    const std::string_view request = bytes.substr(0, scan.size);
    if (scanner.EndsConnection() || request.substr(0, request.find("\r\n")).ends_with(" HTTP/1.0")) break;
    bytes.remove_prefix(scan.size);
  }
  return record;
}

// Byte streams of up to four requests (the server answers five on a connection). Most are
// framed soundly, by no body, a length or chunks; some have a doubtful line, a header or a
// body that readers may take their own ways; some streams are cut short or have a byte changed.
class StreamMaker {
 public:
  explicit StreamMaker(unsigned seed) : random_(seed) {}

  std::string Next() {
    std::string stream;
    for (std::size_t requests = 1 + Pick(4); requests > 0; --requests) stream += Request();
    if (Pick(6) == 0) stream.resize(Pick(stream.size()));
    if (Pick(6) == 0 && !stream.empty()) stream[Pick(stream.size())] = OneOf(kChangedBytes)[0];
    return stream;
  }

 private:
  std::string Request() {
    const bool bodyMethod = Pick(3) > 0;
    std::string line = Pick(15) == 0 ? OneOf(kDoubtfulLines) : bodyMethod ? OneOf(kBodyLines) : OneOf(kLines);
    std::vector<std::string> headers;
    std::string body;
    switch (bodyMethod ? Pick(3) : 0) {
      case 0:
        break;
      case 1:
        body = OneOf(kBodies);
        headers.push_back("Content-Length: " + std::to_string(body.size()) + "\r\n");
        break;
      default:
        body = OneOf(kChunks);
        headers.push_back("Transfer-Encoding: chunked\r\n");
        break;
    }
    for (std::size_t count = Pick(3); count > 0; --count) headers.push_back(OneOf(kHeaders));
    if (Pick(5) == 0) headers.push_back(OneOf(kDoubtfulHeaders));
    std::shuffle(headers.begin(), headers.end(), random_);
    if (Pick(8) == 0) body = OneOf(kDoubtfulBodies);
    for (const std::string& header : headers) line += header;
    return line + (Pick(20) == 0 ? "\n" : "\r\n") + body;
  }

  std::size_t Pick(std::size_t count) { return count == 0 ? 0 : random_() % count; }
  template <std::size_t N>
  std::string OneOf(const std::array<std::string_view, N>& pieces) {
    return std::string(pieces[Pick(N)]);
  }

  static constexpr std::array<std::string_view, 3> kLines{"GET / HTTP/1.1\r\n", "HEAD /h HTTP/1.1\r\n",
                                                          "OPTIONS /o HTTP/1.1\r\n"};
  static constexpr std::array<std::string_view, 6> kBodyLines{"POST /p HTTP/1.1\r\n",    "POST /p HTTP/1.1\r\n",
                                                              "PUT /u?x=1 HTTP/1.1\r\n", "DELETE /d HTTP/1.1\r\n",
                                                              "PATCH /a HTTP/1.1\r\n",   "POST /p HTTP/1.0\r\n"};
  static constexpr std::array<std::string_view, 7> kDoubtfulLines{"GET / HTTP/1.1\n",      "\r\n",
                                                                  "BREW / HTTP/1.1\r\n",   "GET /a?b?c HTTP/1.1\r\n",
                                                                  "GET  /g  HTTP/1.1\r\n", "GET /x HTTP/1.2\r\n",
                                                                  "POST /p\tHTTP/1.1\r\n"};
  static constexpr std::array<std::string_view, 6> kHeaders{
      "Host: 127.0.0.1\r\n",       "X-A: 1\r\n", "X-B:\r\n", "X-D: \t spaced \t\r\n", "Expect: 100-continue\r\n",
      "Connection: keep-alive\r\n"};
  static constexpr std::array<std::string_view, 19> kDoubtfulHeaders{"Content-Length: 0\r\n",
                                                                     "Content-Length: 3\r\n",
                                                                     "Content-Length: 03\r\n",
                                                                     "content-length: 3\r\n",
                                                                     "Content-Length: +3\r\n",
                                                                     "Content-Length: 3, 3\r\n",
                                                                     "Content-Length:\r\n",
                                                                     "Content-Length : 3\r\n",
                                                                     "Transfer-Encoding: chunked\r\n",
                                                                     "transfer-encoding: CHUNKED\r\n",
                                                                     "Transfer-Encoding: identity, chunked\r\n",
                                                                     "Transfer-Encoding: chunked, identity\r\n",
                                                                     "Transfer-Encoding: %63hunked\r\n",
                                                                     "Transfer-Encoding:\r\n chunked\r\n",
                                                                     "Transfer-Encoding: chunked\n",
                                                                     " X-Folded: 1\r\n",
                                                                     "X-C: a\rb\r\n",
                                                                     "NoColon\r\n",
                                                                     "X-Ok: 1\r\n\r\n"};
  static constexpr std::array<std::string_view, 4> kBodies{"abc", "x", "GET /s HTTP/1.1\r\n\r\n", "0\r\n\r\n"};
  static constexpr std::array<std::string_view, 6> kChunks{"3\r\nabc\r\n0\r\n\r\n",
                                                           "0\r\n\r\n",
                                                           "2\r\nab\r\n1\r\nc\r\n0;last\r\n\r\n",
                                                           "3;ext=\"v;\\\"\" ; e2\r\nabc\r\n0\r\n\r\n",
                                                           "13\r\nGET /s HTTP/1.1\r\n\r\n\r\n0\r\n\r\n",
                                                           "000003\r\nabc\r\n0000\r\n\r\n"};
  static constexpr std::array<std::string_view, 11> kDoubtfulBodies{"3\r\nabcX\r\n",           "0\r\nT: x\r\n\r\n",
                                                                    "0x3\r\nabc\r\n0\r\n\r\n", "3\nabc\r\n0\r\n\r\n",
                                                                    "3 \r\nabc\r\n0\r\n\r\n",  "3\r\nabc\r\n0\r\n\n",
                                                                    "-3\r\nabc\r\n0\r\n\r\n",  "3\r\nabc\r\n",
                                                                    "ffffffffffffffffff\r\n",  "abcde",
                                                                    "3;=\r\nabc\r\n0\r\n\r\n"};
  static constexpr std::array<std::string_view, 8> kChangedBytes{"\r", "\n", " ", ":", "0", std::string_view("\0", 1),
                                                                 "G",  ";"};

  std::mt19937 random_;
};

std::string Shown(const std::string& bytes) {
  std::string shown;
  for (const char c : bytes) {
    if (c == '\r')
      shown += "\\r";
    else if (c == '\n')
      shown += "\\n\n";
    else if (c == '\0')
      shown += "\\0";
    else
      shown += c;
  }
  return shown;
}

TEST(SampleServiceFraming, TheLibraryAnswersTheRequestsTheReaderSplitAnyBytesIntoOrTheConnectionGets400) {
  RecordingServer server;
  ASSERT_GT(server.Port(), 0);
  StreamMaker maker(20261216);
  std::size_t served = 0;
  std::size_t refused = 0;
  for (int i = 0; i < 500; ++i) {
    const std::string stream = maker.Next();
    RawConnection client(server.Port());
    ASSERT_TRUE(client.Connected());
    client.Send(stream);
    client.EndSending();
    const auto received = client.AnswerUntilClosed(10s);
    ASSERT_TRUE(received) << "still open after the stream\n" << Shown(stream);
    const std::vector<std::string> expected = RecordOfTheSplit(stream);
    ASSERT_EQ(server.TakeRecord(), expected) << "stream " << i << ":\n"
                                             << Shown(stream) << "\nanswers:\n"
                                             << Shown(*received);
    served += static_cast<std::size_t>(std::count_if(expected.begin(), expected.end(),
                                                     [](const std::string& line) { return line.ends_with(" 200"); }));
    refused += expected.empty() || !expected.back().ends_with(" 200");
  }
  // The streams tried both sides.
  EXPECT_GT(served, 0u);
  EXPECT_GT(refused, 0u);
}

}  // namespace
}  // namespace e2e
