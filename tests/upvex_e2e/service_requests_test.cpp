// What the built sample carrier service answers to each form a request takes on the wire: in
// pieces, several on one connection, a body by its length or in chunks, a POST without either
// (which has none), a body that waits for "100 Continue", and requests past the size limits.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "support/program_run.h"
#include "support/service_client.h"
#include "upvex/activity_report.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

// The element that each accepted activity report is answered with.
const std::string kLogged = "<Result>Logged</Result>";

// Builds an HTTP chunked body: each piece of up to size bytes is preceded by its length in hex. A
// 250-byte body in pieces of 100 gives chunks of 64, 64 and 32 (hex), then the zero-length chunk
// that ends it.
std::string InChunks(const std::string& body, std::size_t size) {
  std::string chunked;
  // An empty body yields only the final "0\r\n\r\n".
  for (std::size_t at = 0; at < body.size(); at += size) {
    const std::string piece = body.substr(at, size);
    char length[24];
    std::snprintf(length, sizeof length, "%zx\r\n", piece.size());
    chunked += length + piece + "\r\n";
  }
  return chunked + "0\r\n\r\n";
}

// The start of a POST of an activity report, which the service answers "Logged" once it has
// the whole body (the service takes any sign-on password unless told one).
class SampleServiceRequests : public ::testing::Test {
 protected:
  // The service gets a 5-second read timeout; the report and its Content-Length header are built
  // once and shared by all cases.
  SampleServiceRequests()
      : service_({"--read-timeout", "5"}),
        report_(zuv::BuildActivityReport("any", "SAMPLEAMS", "two-way", "4711", "", "")),
        post_("POST " + std::string(zuv::kActivityServicePath) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n"),
        length_("Content-Length: " + std::to_string(report_.size()) + "\r\n") {}

  RunningService service_;
  const std::string report_;
  const std::string post_;
  const std::string length_;
};

TEST_F(SampleServiceRequests, EachFormOfARequestIsAnsweredAsItsHeadAndBodySay) {
  ASSERT_GT(service_.Port(), 0) << service_.Output();
  std::string manyHeaders;
  // 70 header lines of 1010 bytes each make 70700 bytes, more than 64 KiB (65536), while every
  // single line stays under 8192.
  for (int i = 0; i < 70; ++i) manyHeaders += "X-Many: " + std::string(1000, 'a') + "\r\n";
  struct Case {
    std::string name;
    std::vector<std::string> pieces;   // sent 50 ms apart
    bool endSending;                   // the client sends nothing more after them
    std::vector<std::string> answers;  // in this order
    bool closed;                       // the service closes the connection after them
  };
  const std::vector<Case> cases = {
      {"a request in pieces", {"GET / HT", "TP/1.1\r\nHo", "st: 127.0.0.1\r\n", "\r\n"}, false,
       {"HTTP/1.1 200 OK\r\n", "POST /acord/quote"}, false},
      {"two requests sent at once", {"GET / HTTP/1.1\r\n\r\nGET /quotes/1 HTTP/1.1\r\n\r\n"}, false,
       {"HTTP/1.1 200 OK\r\n", "HTTP/1.1 404 Not Found\r\n"}, false},
      {"a body by its length, in pieces", {post_ + length_ + "\r\n" + report_.substr(0, 10), report_.substr(10)}, false,
       {"HTTP/1.1 200 OK\r\n", kLogged}, false},
      {"a body in chunks", {post_ + "Transfer-Encoding: chunked\r\n\r\n" + InChunks(report_, 100)}, false,
       {"HTTP/1.1 200 OK\r\n", kLogged}, false},
      {"a POST without a length or chunks, which has no body", {post_ + "\r\n" + report_}, false,
       {"The body is not an activity report.", "HTTP/1.1 400 Bad Request\r\nConnection: close\r\n"}, true},
      {"a request after a body on one connection", {post_ + length_ + "\r\n" + report_ + "GET /quotes/1 HTTP/1.1\r\n\r\n"},
       false, {kLogged, "HTTP/1.1 404 Not Found\r\n"}, false},
      {"a wrong request line", {"HELLO\r\n"}, false, {"HTTP/1.1 400 Bad Request\r\n"}, false},
      {"a request cut short by the client", {"GET / HTTP/1.1\r\nHo"}, true, {"HTTP/1.1 400 Bad Request\r\n"}, true},
      {"a header line longer than 8192 bytes", {"GET / HTTP/1.1\r\nX-Long: " + std::string(8200, 'a') + "\r\n\r\n"},
       false, {"HTTP/1.1 400 Bad Request\r\n"}, false},
      {"a request line longer than 8192 bytes", {"GET /" + std::string(8200, 'a') + " HTTP/1.1\r\n\r\n"}, false,
       {"HTTP/1.1 414 URI Too Long\r\n"}, true},
      {"a head longer than 64 KiB", {"GET / HTTP/1.1\r\n" + manyHeaders}, false,
       {"HTTP/1.1 431 Request Header Fields Too Large\r\n"}, true},
      {"a body longer than 4 MiB by its length", {post_ + "Content-Length: 4194305\r\n\r\n"}, false,
       {"HTTP/1.1 413 Payload Too Large\r\n"}, true},
      {"a body longer than 4 MiB in chunks",
       {post_ + "Transfer-Encoding: chunked\r\n\r\n" + InChunks(std::string(4 * 1024 * 1024 + 1, 'x'), 65536)}, false,
       {"HTTP/1.1 413 Payload Too Large\r\n"}, true},
  };
  // A new connection for each case, so a closed or half-read connection cannot affect the next
  // case.
  for (const Case& c : cases) {
    RawConnection client(service_.Port());
    ASSERT_TRUE(client.Connected()) << c.name;
    for (const std::string& piece : c.pieces) {
      client.Send(piece);
      std::this_thread::sleep_for(50ms);
    }
    if (c.endSending) client.EndSending();
    std::string received;
    // For cases that close, everything is read until the service closes; otherwise reading stops
    // at the last expected answer.
    if (c.closed) {
      const auto answer = client.AnswerUntilClosed(kPatience);
      ASSERT_TRUE(answer) << c.name << ": the connection stayed open";
      received = *answer;
    } else {
      received = client.ReadUntil(c.answers.back(), kPatience);
    }
    // Each expected answer is searched for from where the previous one was found, so they must
    // appear in the listed order.
    std::size_t at = 0;
    for (const std::string& expected : c.answers) {
      at = received.find(expected, at);
      ASSERT_NE(at, std::string::npos) << c.name << ": no " << expected << " in\n" << received;
    }
  }
}

TEST_F(SampleServiceRequests, ABodyThatWaitsForContinueGetsOneContinueAndThenItsAnswer) {
  ASSERT_GT(service_.Port(), 0) << service_.Output();
  RawConnection client(service_.Port());
  // Only the head is sent; the service must answer 100 Continue before the client sends the
  // report.
  client.Send(post_ + "Expect: 100-continue\r\n" + length_ + "\r\n");
  // The text read up to the first empty line must be exactly the interim 100 Continue answer.
  EXPECT_EQ(client.ReadUntil("\r\n\r\n", kPatience), "HTTP/1.1 100 Continue\r\n\r\n");
  client.Send(report_);
  const std::string answer = client.ReadUntil(kLogged, kPatience);
  // The answer must begin with the Continue followed at once by 200 OK, so exactly one Continue is
  // sent.
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\n")) << answer;
  EXPECT_TRUE(Contains(answer, kLogged)) << answer;
}

}  // namespace
}  // namespace e2e
