// TConnectionReader: the one thread of the sample service that waits for clients. It accepts
// the connections of the listening socket and reads all of them (epoll) until a connection's
// next request is whole, and only then hands the request over to be answered; the connection
// comes back afterwards for its next request. So a client that sends its request slowly, or a
// byte and nothing more, holds no worker.
//
// A request that is not whole within the read time-out, counted from its first byte, is
// answered 400 here, wherever in the request it stopped; so is one whose client ends the
// connection before it is whole, and at once one whose framing is in doubt (request_scanner.h).
// A request that could only grow past the size limits gets 413, 414 or 431 at once. A
// connection that starts no request within the idle time-out is closed. After such an answer
// the reader takes what the client still sends for a short time (so that the answer is not
// lost to a reset) and closes the connection.
//
// One client address holds at most connectionsPerAddress connections: a new one makes room by
// closing that address's oldest connection still waiting for (the rest of) a request, with 503
// when part of one had come. Likewise any client's when the connections would take the
// process's last few file descriptors (a spare few stay for its files). The bytes buffered for
// all requests stay within bufferedBytes: the connection that would pass it gets 503.
#pragma once

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/unique_fd.h"
#include "request_scanner.h"
#include "server_limits.h"

namespace sample {

// The client's IP address in `address` as text, empty for a family other than IPv4 and IPv6;
// its port goes to `port` when one is given.
std::string IpAddressText(const sockaddr_storage& address, int* port = nullptr);

// Frees a request's buffer; a large one goes back to the system at once, since with many
// connections and workers the freed pages of large requests would otherwise add up.
void ReleaseBuffer(std::string& buffer);

// The interim answer to a request that asks for "100-continue" before sending its body.
inline constexpr std::string_view kContinueAnswer = "HTTP/1.1 100 Continue\r\n\r\n";

// One client's connection: its socket and what outlasts a request.
struct TClientConnection {
  TClientConnection(platform::UniqueFd socket, std::string address, std::uint64_t order)
      : socket(std::move(socket)), address(std::move(address)), order(order) {}

  platform::UniqueFd socket;
  const std::string address;   // the client's IP address
  const std::uint64_t order;   // accepted after every connection of a lower order
  std::size_t served = 0;      // requests answered on it
  std::string unread;          // what came after the requests handed over
  bool ended = false;          // the client sends nothing more
};

// A whole request and the connection it came on, for a worker to answer.
struct TWholeRequest {
  std::unique_ptr<TClientConnection> connection;
  std::string bytes;
  bool continueSent = false;    // "100 Continue" was answered before the body came
  bool hasBody = false;         // a body follows the head, by its length or in chunks
  bool endsConnection = false;  // the connection closes after the answer
};

class TConnectionReader {
 public:
  using THandOver = std::function<void(TWholeRequest)>;
  // Told of each request answered here whose request line was read.
  using TAnswerLog = std::function<void(const std::string& method, const std::string& target, int status)>;

  // `listening`: a bound, listening, non-blocking socket that outlives the reader.
  TConnectionReader(int listening, const TServerLimits& limits, THandOver handOver, TAnswerLog log);
  ~TConnectionReader();  // stops, closing every connection it holds
  TConnectionReader(const TConnectionReader&) = delete;
  TConnectionReader& operator=(const TConnectionReader&) = delete;

  // Raises std::system_error when the reader's epoll or wake-up descriptor cannot be made.
  void Start();
  void Stop();
  // Takes a connection back once its request is answered (from any thread): it waits for the
  // next request, or is closed.
  void GiveBack(std::unique_ptr<TClientConnection> connection, bool keepOpen);

 private:
  using Clock = std::chrono::steady_clock;
  enum class TWait { Idle, Reading, Lingering };
  struct TWaiting {
    std::unique_ptr<TClientConnection> connection;
    TRequestScanner scanner;
    TWait state = TWait::Idle;
    bool continueSent = false;
    std::multimap<Clock::time_point, int>::iterator deadline{};
  };

  void Run();
  void AcceptNew();
  void TakeBack();
  void ReadFrom(TWaiting& waiting);
  void Advance(TWaiting& waiting);
  void HandOver(TWaiting& waiting, std::size_t size);
  void Tell(TWaiting& waiting, int status);
  void Answer(TWaiting& waiting, int status);
  void Expire(TWaiting& waiting);
  bool MakeRoom(const std::string* address);
  void Watch(std::unique_ptr<TClientConnection> connection);
  void Discard(TClientConnection& connection);
  void Close(TWaiting& waiting);
  void Forget(const std::string& address);
  void SetDeadline(TWaiting& waiting, Clock::time_point when);
  void PauseAccepting(bool pause);
  int MillisecondsToNextDeadline() const;

  const int FListening;
  const TServerLimits FLimits;
  THandOver FHandOver;
  TAnswerLog FLog;
  platform::UniqueFd FEpoll;
  platform::UniqueFd FWake;
  std::atomic<bool> FStopping{false};
  std::thread FThread;
  // The reader thread's own: the connections it reads, by socket, and their deadlines.
  std::unordered_map<int, TWaiting> FWaiting;
  std::multimap<Clock::time_point, int> FDeadlines;
  std::unordered_map<std::string, std::size_t> FOpenByAddress;  // waiting or being answered
  std::size_t FOpen = 0;
  const std::size_t FMostOpen;  // within the process's descriptor limit
  std::size_t FBuffered = 0;
  std::uint64_t FNextOrder = 0;
  bool FAcceptPaused = false;
  std::vector<char> FChunk;
  // Connections given back by the workers, until the reader takes them.
  std::mutex FGivenBackMutex;
  std::vector<std::pair<std::unique_ptr<TClientConnection>, bool>> FGivenBack;
};

}  // namespace sample
