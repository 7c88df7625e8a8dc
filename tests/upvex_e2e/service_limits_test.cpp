// The built sample carrier service against clients that are slow on purpose or hold many
// connections, the limits of its server on connections, and the quote pages it serves: at
// addresses nobody can guess, and only the newest of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "bounded_server.h"
#include "carrier_service.h"
#include "support/program_run.h"
#include "support/service_client.h"
#include "support/service_program.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

// Sends each connection its next piece every 200 ms until it is destroyed.
class Trickle {
 public:
  Trickle(std::vector<RawConnection*> connections, std::string piece)
      : thread_([this, connections, piece](std::stop_token stop) {
          while (!stop.stop_requested()) {
            for (RawConnection* connection : connections) connection->Send(piece);
            ++rounds_;
            std::this_thread::sleep_for(200ms);
          }
        }) {}
  int Rounds() const { return rounds_; }

 private:
  std::atomic<int> rounds_{0};
  std::jthread thread_;
};

TEST(SampleServiceSlowClients, ClientsTricklingHeadersDoNotKeepAPlainRequestWaiting) {
  RunningService service;
  ASSERT_GT(service.Port(), 0) << service.Output();
  // More slow clients than a pool of the library's default size has workers.
  std::vector<std::unique_ptr<RawConnection>> slow;
  std::vector<RawConnection*> trickled;
  for (int i = 0; i < 24; ++i) {
    slow.push_back(std::make_unique<RawConnection>(service.Port()));
    ASSERT_TRUE(slow.back()->Connected());
    slow.back()->Send("POST /acord/quote HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    trickled.push_back(slow.back().get());
  }
  Trickle trickle(trickled, "X-Slow: 1\r\n");
  while (trickle.Rounds() < 2) std::this_thread::sleep_for(10ms);

  httplib::Client client("127.0.0.1", service.Port());
  client.set_connection_timeout(30s);
  client.set_read_timeout(30s);
  const auto answer = client.Get("/");
  ASSERT_TRUE(answer) << "no answer while slow clients are connected: " << httplib::to_string(answer.error());
  EXPECT_EQ(answer->status, 200);
  EXPECT_TRUE(Contains(answer->body, "POST /acord/quote")) << answer->body;
}

TEST(SampleServiceSlowClients, ARequestNotWholeWhenTheReadTimeOutEndsGets400WhereverItStopped) {
  RunningService service({"--read-timeout", "2"});
  ASSERT_GT(service.Port(), 0) << service.Output();
  struct Case {
    const char* name;
    const char* start;
    const char* piece;  // sent every 200 ms; nullptr: nothing more is sent
  };
  const Case cases[] = {
      {"part of the request line", "GET /quo", nullptr},
      {"the request line, trickled", "POST /acord/qu", "o"},
      {"part of a header line", "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Par", nullptr},
      {"header lines, trickled", "POST /acord/quote HTTP/1.1\r\nHost: 127.0.0.1\r\n", "X-Slow: 1\r\n"},
      {"part of the body", "POST /acord/quote HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100\r\n\r\n<ACORD>",
       nullptr},
      {"the body, trickled",
       "POST /acord/quote HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100000\r\n\r\n<ACORD>", "<A/>"},
  };
  // All cases at once, so that they wait out one time-out together. Each must be answered, and
  // no earlier than its time-out after its first byte: counted from before that byte went out,
  // so a loaded machine can only make the answer later.
  std::vector<std::unique_ptr<RawConnection>> connections;
  std::vector<std::unique_ptr<Trickle>> trickles;
  std::vector<std::chrono::steady_clock::time_point> sent;
  for (const Case& c : cases) {
    connections.push_back(std::make_unique<RawConnection>(service.Port()));
    ASSERT_TRUE(connections.back()->Connected()) << c.name;
    sent.push_back(std::chrono::steady_clock::now());
    connections.back()->Send(c.start);
    if (c.piece) trickles.push_back(std::make_unique<Trickle>(std::vector{connections.back().get()}, c.piece));
  }
  std::vector<std::optional<std::chrono::steady_clock::time_point>> heard(std::size(cases));
  for (const auto end = std::chrono::steady_clock::now() + kPatience;
       std::ranges::any_of(heard, [](const auto& at) { return !at; }) && std::chrono::steady_clock::now() < end;) {
    for (std::size_t i = 0; i < std::size(cases); ++i)
      if (!heard[i] && connections[i]->HeardFrom()) heard[i] = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(10ms);
  }
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    ASSERT_TRUE(heard[i]) << cases[i].name << ": not answered within a minute";
    EXPECT_GE(*heard[i] - sent[i], 2s) << cases[i].name << ": answered before its time was up";
    const auto answer = connections[i]->AnswerUntilClosed(kPatience);
    ASSERT_TRUE(answer) << cases[i].name << ": still open after a minute";
    EXPECT_TRUE(answer->starts_with("HTTP/1.1 400 Bad Request\r\n")) << cases[i].name << ": " << *answer;
  }
  // A request sent whole is answered as ever.
  httplib::Client client("127.0.0.1", service.Port());
  const auto answer = client.Get("/");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
}

// Eight clients that keep opening connections and send one byte on each, holding every one
// open, until each holds its share.
class OneByteFlood {
 public:
  OneByteFlood(int port, std::size_t share) {
    for (std::vector<std::unique_ptr<RawConnection>>& mine : clients_)
      threads_.emplace_back([this, port, share, &mine](std::stop_token stop) {
        while (!stop.stop_requested() && mine.size() < share) {
          auto connection = std::make_unique<RawConnection>(port);
          if (!connection->Connected()) {
            std::this_thread::sleep_for(10ms);
            continue;
          }
          connection->Send("G");
          mine.push_back(std::move(connection));
          ++held_;
        }
      });
  }
  std::size_t Held() const { return held_; }
  // Whether the clients hold `count` connections within the limit.
  bool AwaitHeld(std::size_t count, std::chrono::seconds limit) const {
    for (auto end = std::chrono::steady_clock::now() + limit; held_ < count && std::chrono::steady_clock::now() < end;)
      std::this_thread::sleep_for(10ms);
    return held_ >= count;
  }
  // Ends the opening; then how many of the connections the service has neither answered nor closed.
  std::size_t StillWaiting() {
    threads_.clear();
    std::size_t waiting = 0;
    for (auto& mine : clients_)
      for (auto& connection : mine) waiting += !connection->HeardFrom();
    return waiting;
  }

 private:
  std::array<std::vector<std::unique_ptr<RawConnection>>, 8> clients_;
  std::atomic<std::size_t> held_{0};
  std::vector<std::jthread> threads_;  // last: stopped before the connections go
};

// GET / within half a minute to connect and to answer: long enough for a loaded machine, and
// shorter than the time-out of the connections that would otherwise hold it up.
httplib::Result GetWithinHalfAMinute(int port) {
  httplib::Client client("127.0.0.1", port);
  client.set_connection_timeout(30s);
  client.set_read_timeout(30s);
  return client.Get("/");
}

TEST(SampleServiceSlowClients, ConnectionsThatSendOneByteDoNotKeepAPlainRequestWaiting) {
  // The one-byte connections wait two minutes for the rest of their requests, however long
  // opening them takes here.
  RunningService service({"--read-timeout", "120"});
  ASSERT_GT(service.Port(), 0) << service.Output();
  OneByteFlood flood(service.Port(), 40);
  ASSERT_TRUE(flood.AwaitHeld(250, kPatience)) << flood.Held();

  const auto answer = GetWithinHalfAMinute(service.Port());
  ASSERT_TRUE(answer) << "no answer while " << flood.Held()
                      << " connections that sent one byte are open: " << httplib::to_string(answer.error());
  EXPECT_EQ(answer->status, 200);
  EXPECT_TRUE(Contains(answer->body, "POST /acord/quote")) << answer->body;
  // It was answered while the flood held: its connections still wait for their time-out.
  EXPECT_GE(flood.StillWaiting(), 250u);
}

TEST(SampleServiceSlowClients, NearItsDescriptorLimitTheOldestWaitingConnectionMakesRoom) {
  // Room for 64 connections besides the descriptors the service keeps spare; the one-byte
  // connections would wait two minutes.
  RunningService service({"--read-timeout", "120"}, {"/usr/bin/prlimit", "--nofile=96"});
  ASSERT_GT(service.Port(), 0) << service.Output();
  OneByteFlood flood(service.Port(), 10);
  ASSERT_TRUE(flood.AwaitHeld(80, kPatience)) << "the service takes no more connections: " << flood.Held();

  const auto answer = GetWithinHalfAMinute(service.Port());
  ASSERT_TRUE(answer) << httplib::to_string(answer.error());
  EXPECT_EQ(answer->status, 200);
  // The oldest made room (503); the newest still wait.
  const std::size_t waiting = flood.StillWaiting();
  EXPECT_LE(waiting, 64u);
  EXPECT_GT(waiting, 0u);
}

// A server of the sample service's kind with the limits, serving "served" at GET /.
class SmallServer {
 public:
  explicit SmallServer(const sample::TServerLimits& limits) : server_(limits) {
    server_.Routes().Get("/", [](const httplib::Request&, httplib::Response& res) { res.set_content("served", "text/plain"); });
    port_ = server_.Start(0);
  }
  int Port() const { return port_; }

 private:
  sample::TBoundedServer server_;
  int port_ = 0;
};

constexpr const char* kPlainGet = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

// Limits whose time-outs a test never waits out, however loaded the machine: what the test
// sees is the limit under test.
sample::TServerLimits PatientLimits() {
  sample::TServerLimits limits;
  limits.requestReadTimeout = 2min;
  limits.idleTimeout = 2min;
  return limits;
}

TEST(SampleServiceConnectionLimits, ANewConnectionOfAnAddressAtItsCapClosesItsOldestWaitingOne) {
  sample::TServerLimits limits = PatientLimits();
  limits.connectionsPerAddress = 4;
  SmallServer server(limits);
  ASSERT_GT(server.Port(), 0);
  RawConnection silent(server.Port());
  RawConnection first(server.Port());
  RawConnection second(server.Port());
  RawConnection third(server.Port());
  first.Send("GET /a");
  second.Send("GET /b");
  third.Send("GET /c");

  // The fifth: the oldest, which has sent nothing, is closed without a word.
  RawConnection fifth(server.Port());
  fifth.Send(kPlainGet);
  EXPECT_TRUE(fifth.ReadUntil("served", kPatience).ends_with("\r\n\r\nserved"));
  EXPECT_EQ(silent.AnswerUntilClosed(kPatience), std::optional<std::string>(""));
  // The sixth: the oldest waiting one now has sent part of a request, and is told 503.
  RawConnection sixth(server.Port());
  sixth.Send(kPlainGet);
  EXPECT_TRUE(sixth.ReadUntil("served", kPatience).ends_with("\r\n\r\nserved"));
  const auto refused = first.AnswerUntilClosed(kPatience);
  ASSERT_TRUE(refused);
  EXPECT_TRUE(refused->starts_with("HTTP/1.1 503 Service Unavailable\r\n")) << *refused;
  EXPECT_FALSE(second.HeardFrom());
  EXPECT_FALSE(third.HeardFrom());
}

TEST(SampleServiceConnectionLimits, ARequestThatWouldPassTheBufferedBytesIsRefused) {
  sample::TServerLimits limits = PatientLimits();
  limits.bufferedBytes = 4096;
  SmallServer server(limits);
  ASSERT_GT(server.Port(), 0);
  RawConnection large(server.Port());
  large.Send("POST / HTTP/1.1\r\nContent-Length: 100000\r\n\r\n" + std::string(8000, 'x'));
  const auto refused = large.AnswerUntilClosed(kPatience);
  ASSERT_TRUE(refused);
  EXPECT_TRUE(refused->starts_with("HTTP/1.1 503 Service Unavailable\r\n")) << *refused;
  // What it had buffered is given up: a plain request fits again.
  RawConnection plain(server.Port());
  plain.Send(kPlainGet);
  EXPECT_TRUE(plain.ReadUntil("served", kPatience).ends_with("\r\n\r\nserved"));
}

// The path of the page that a quote's answer links.
std::string QuotePagePath(const httplib::Result& answer) {
  if (!answer) return {};
  const std::string url = QuotePageUrl(answer->body);
  const std::size_t path = url.find("/quotes/");
  return path == std::string::npos ? std::string() : url.substr(path);
}

int StatusOf(int port, const std::string& path) {
  httplib::Client client("127.0.0.1", port);
  const auto answer = client.Get(path.c_str());
  return answer ? answer->status : -1;
}

TEST(SampleServiceQuotePages, EachPageHasAnAddressThatNoOtherAddressOrQuoteNumberGives) {
  RunningService service;
  ASSERT_GT(service.Port(), 0) << service.Output();
  const auto first = PostSigned(service.Port(), "/acord/quote", SampleQuoteRequest("Pat", "Salem"), kServiceKey);
  const auto second = PostSigned(service.Port(), "/acord/quote", SampleQuoteRequest("Kim", "Eugene"), kServiceKey);
  const std::string firstPath = QuotePagePath(first), secondPath = QuotePagePath(second);
  // The quote numbers stay as they were; the addresses are 128 random bits.
  ASSERT_TRUE(first && Contains(first->body, "<CompanysQuoteNumber>SMQ-00001</CompanysQuoteNumber>"));
  ASSERT_TRUE(second && Contains(second->body, "<CompanysQuoteNumber>SMQ-00002</CompanysQuoteNumber>"));
  const std::regex form("/quotes/[0-9a-f]{32}");
  ASSERT_TRUE(std::regex_match(firstPath, form)) << firstPath;
  ASSERT_TRUE(std::regex_match(secondPath, form)) << secondPath;
  int differing = 0;
  for (std::size_t i = 0; i < firstPath.size(); ++i) differing += firstPath[i] != secondPath[i];
  EXPECT_GE(differing, 16) << firstPath << " and " << secondPath << " are alike";

  httplib::Client client("127.0.0.1", service.Port());
  const auto page = client.Get(secondPath.c_str());
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_TRUE(Contains(page->body, "Kim Rivera, Eugene")) << page->body;

  std::string nextToFirst = firstPath;
  nextToFirst.back() = nextToFirst.back() == '0' ? '1' : '0';
  for (const std::string& guess : {std::string("/quotes/SMQ-00001"), std::string("/quotes/SMQ-00002"),
                                   std::string("/quotes/1"), std::string("/quotes/00000000000000000000000000000001"),
                                   nextToFirst, firstPath.substr(0, firstPath.size() - 1)})
    EXPECT_EQ(StatusOf(service.Port(), guess), 404) << guess;
}

TEST(SampleServiceQuotePages, OnlyTheNewestPagesAreKept) {
  RunningService service;
  ASSERT_GT(service.Port(), 0) << service.Output();
  const std::size_t dropped = 3;
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < sample::kKeptQuotePages + dropped; ++i) {
    paths.push_back(QuotePagePath(
        PostSigned(service.Port(), "/acord/quote", SampleQuoteRequest("Pat" + std::to_string(i), "Salem"), kServiceKey)));
    ASSERT_FALSE(paths.back().empty()) << "quote " << i;
  }
  for (std::size_t i = 0; i < paths.size(); ++i)
    EXPECT_EQ(StatusOf(service.Port(), paths[i]), i < dropped ? 404 : 200) << "quote " << i;
}

}  // namespace
}  // namespace e2e
