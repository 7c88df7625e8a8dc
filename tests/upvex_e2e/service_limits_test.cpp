// The built sample carrier service against clients that are slow on purpose, and the quote
// pages it serves: at addresses nobody can guess, and only the newest of them.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "carrier_service.h"
#include "support/program_run.h"
#include "support/service_program.h"
#include "support/temp_dir.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

const std::string kServiceKey = "00112233445566778899aabbccddeeff";

// A service started with a key file and the options, on a free port.
class RunningService {
 public:
  explicit RunningService(std::vector<std::string> options = {}) {
    options.insert(options.end(), {"--key-file", keyFolder_.Write("key", kServiceKey + "\n"), "--port", "0", "--quiet"});
    run_ = std::make_unique<ServiceRun>(ServiceProgram(), options);
    port_ = run_->Port();
  }
  int Port() const { return port_; }
  std::string Output() { return run_->OutputWith(""); }

 private:
  testsupport::TempDir keyFolder_;
  std::unique_ptr<ServiceRun> run_;
  int port_ = 0;
};

// A connection to 127.0.0.1 that sends what it is told, a piece at a time.
class RawConnection {
 public:
  explicit RawConnection(int port) : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~RawConnection() { close(fd_); }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool Connected() const { return connected_; }
  void Send(const std::string& bytes) { (void)send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
  // Whether the service closed the connection within the time; what it answered is dropped.
  bool ClosedWithin(std::chrono::milliseconds limit) {
    for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
      pollfd ready{fd_, POLLIN, 0};
      if (poll(&ready, 1, 50) <= 0) continue;
      char buffer[1024];
      if (recv(fd_, buffer, sizeof buffer, 0) <= 0) return true;
    }
    return false;
  }

 private:
  int fd_;
  bool connected_ = false;
};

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

TEST(SampleServiceSlowClients, AClientThatDoesNotSendItsWholeRequestInTimeIsDisconnected) {
  RunningService service({"--read-timeout", "2"});
  ASSERT_GT(service.Port(), 0) << service.Output();
  struct Case {
    const char* name;
    const char* start;
    const char* piece;
  };
  const Case cases[] = {
      {"header lines", "POST /acord/quote HTTP/1.1\r\nHost: 127.0.0.1\r\n", "X-Slow: 1\r\n"},
      {"the body", "POST /acord/quote HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100000\r\n\r\n<ACORD>", "<A/>"},
  };
  for (const Case& c : cases) {
    const auto started = std::chrono::steady_clock::now();
    RawConnection connection(service.Port());
    ASSERT_TRUE(connection.Connected()) << c.name;
    connection.Send(c.start);
    Trickle trickle({&connection}, c.piece);
    EXPECT_TRUE(connection.ClosedWithin(60s)) << c.name << " still trickling after a minute";
    EXPECT_GE(std::chrono::steady_clock::now() - started, 2s) << c.name << ": dropped before its time was up";
  }
  // A request sent whole is answered as ever.
  httplib::Client client("127.0.0.1", service.Port());
  const auto answer = client.Get("/");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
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
