/*
 * Runs the single reader thread that accepts loopback clients, reads each connection until the
 * scanner finds a whole request, and hands that request to the workers. Run waits on one epoll set
 * holding the listening socket, an eventfd for wake-ups and every connection not with a worker;
 * FWaiting maps each watched socket to its state and FDeadlines orders their deadlines. HandOver
 * removes a connection from both before a worker gets it, and GiveBack queues it under a mutex and
 * wakes the thread, so only the reader thread touches FWaiting, FDeadlines and the counts.
 * Connections are capped per address and in all, buffered bytes are capped across connections, and
 * refusals get a short answer and a linger before closing.
 */
#include "connection_reader.h"

#include <arpa/inet.h>
#include <malloc.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <string_view>
#include <system_error>
#include <utility>

namespace sample {

namespace {

constexpr std::size_t kReadChunkBytes = 64 * 1024;
// What one connection may send in one round before the others have their turn.
constexpr std::size_t kReadPerRound = 256 * 1024;
// Connections accepted in one round, so that those already open are read in between.
constexpr int kAcceptsPerRound = 64;
// A freed buffer at least this large goes back to the system at once.
constexpr std::size_t kTrimAfterBytes = 64 * 1024;

// Descriptors kept free of connections: for the activity log, the settings, the sanitizers.
constexpr std::size_t kSpareDescriptors = 32;

// How many connections the process can hold open within its descriptor limit.
std::size_t MostConnectionsOpen() {
  rlimit limit{};
  // A limit that cannot be read, or none at all, puts no cap on connections.
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return SIZE_MAX;
  const auto descriptors = static_cast<std::size_t>(limit.rlim_cur);
  // A limit of 1024 descriptors gives 1024 - 32 = 992 connections; a limit of 50, not over 64,
  // gives half, 25.
  return descriptors > 2 * kSpareDescriptors ? descriptors - kSpareDescriptors : descriptors / 2;
}

const char* ReasonOfRefusal(int status) {
  switch (status) {
    case 400: return "Bad Request";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 431: return "Request Header Fields Too Large";
    // Any other status, such as the 503 of a full buffer or of making room, reads as Service
    // Unavailable.
    default: return "Service Unavailable";
  }
}

// Sends what the socket takes now: the reader's few bytes of an answer fit in any socket
// buffer, and a client that reads nothing loses its answer instead of holding the reader.
void SendWithoutWaiting(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_DONTWAIT returns at once on a full buffer, and MSG_NOSIGNAL makes a closed peer an error
    // instead of SIGPIPE.
    const ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    // Zero bytes taken or any error but EINTR ends the send; the rest of the answer is dropped.
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

bool WatchForInput(int epoll, int fd) {
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.fd = fd;
  return epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event) == 0;
}

}  // namespace

std::string IpAddressText(const sockaddr_storage& address, int* port) {
  // An address of another family gives an empty text and leaves the port untouched.
  char text[INET6_ADDRSTRLEN] = "";
  if (address.ss_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
    inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
    if (port) *port = ntohs(v4->sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address);
    inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
    if (port) *port = ntohs(v6->sin6_port);
  }
  return text;
}

void ReleaseBuffer(std::string& buffer) {
  // Capacity is read before the swap empties the buffer; trimming only after large buffers hands
  // freed memory back without a trim for every small request.
  const bool large = buffer.capacity() >= kTrimAfterBytes;
  std::string().swap(buffer);
  if (large) malloc_trim(0);
}

TConnectionReader::TConnectionReader(int listening, const TServerLimits& limits, THandOver handOver, TAnswerLog log)
    : FListening(listening),
      FLimits(limits),
      FHandOver(std::move(handOver)),
      FLog(std::move(log)),
      FMostOpen(MostConnectionsOpen()),
      FChunk(kReadChunkBytes) {}

TConnectionReader::~TConnectionReader() { Stop(); }

void TConnectionReader::Start() {
  FEpoll = platform::UniqueFd(epoll_create1(EPOLL_CLOEXEC));
  FWake = platform::UniqueFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
  // The errno of whichever call failed becomes the thrown error; the thread is started only after
  // both sockets are watched.
  if (!FEpoll.Valid() || !FWake.Valid() || !WatchForInput(FEpoll.Get(), FListening) ||
      !WatchForInput(FEpoll.Get(), FWake.Get()))
    throw std::system_error(errno, std::generic_category(), "Cannot watch the service's connections");
  FThread = std::thread([this] { Run(); });
}

void TConnectionReader::Stop() {
  // Stop before Start, or a second time, finds no joinable thread and does nothing.
  if (!FThread.joinable()) return;
  FStopping = true;
  const std::uint64_t one = 1;
  (void)!write(FWake.Get(), &one, sizeof one);
  FThread.join();
}

void TConnectionReader::GiveBack(std::unique_ptr<TClientConnection> connection, bool keepOpen) {
  {
    std::lock_guard lock(FGivenBackMutex);
    FGivenBack.emplace_back(std::move(connection), keepOpen);
  }
  const std::uint64_t one = 1;
  (void)!write(FWake.Get(), &one, sizeof one);
}

void TConnectionReader::Run() {
  std::array<epoll_event, 128> events;
  while (!FStopping) {
    const int count = epoll_wait(FEpoll.Get(), events.data(), static_cast<int>(events.size()),
                                 MillisecondsToNextDeadline());
    // EINTR just reruns the loop; any other failure ends the thread.
    if (count < 0 && errno != EINTR) break;
    for (int i = 0; i < count; ++i) {
      const int fd = events[static_cast<std::size_t>(i)].data.fd;
      if (fd == FListening) {
        AcceptNew();
      } else if (fd == FWake.Get()) {
        TakeBack();
      } else if (const auto waiting = FWaiting.find(fd); waiting != FWaiting.end()) {
        ReadFrom(waiting->second);
      }
    }
    // Each expiry closes the connection or sets a later deadline.
    const auto now = Clock::now();
    while (!FDeadlines.empty() && FDeadlines.begin()->first <= now) Expire(FWaiting.at(FDeadlines.begin()->second));
  }
  // Drops every connection the reader still holds; those with workers are not among them.
  FDeadlines.clear();
  FWaiting.clear();
}

int TConnectionReader::MillisecondsToNextDeadline() const {
  if (FDeadlines.empty()) return -1;
  // Rounding up keeps 0.4 ms left from becoming 0 and a busy loop; a deadline already past gives 0
  // and epoll_wait returns at once.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(FDeadlines.begin()->first - Clock::now());
  return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, INT_MAX));
}

void TConnectionReader::AcceptNew() {
  // epoll reports the listening socket again while it stays readable, so clients beyond 64 are
  // accepted next round.
  for (int i = 0; i < kAcceptsPerRound; ++i) {
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    platform::UniqueFd socket(accept4(FListening, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (!socket.Valid()) {
      // A client that left before being accepted, or an interrupted call, just moves on to the
      // next one.
      if (errno == EINTR || errno == ECONNABORTED) continue;
      // Out of descriptors all the same: the oldest waiting connection makes room, or new
      // clients wait in the backlog until a connection closes.
      if ((errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) && !MakeRoom(nullptr))
        PauseAccepting(true);
      return;
    }
    std::string address = IpAddressText(peer);
    const auto open = FOpenByAddress.find(address);
    const bool addressFull =
        open != FOpenByAddress.end() && open->second >= std::max<std::size_t>(1, FLimits.connectionsPerAddress);
    // Room is made among that address's own connections only, so one client cannot evict others'
    // connections to get more of its own.
    if ((addressFull && !MakeRoom(&address)) || (FOpen >= FMostOpen && !MakeRoom(nullptr)))
      continue;  // every connection that could make room is being answered: this one is refused
    ++FOpenByAddress[address];
    ++FOpen;
    // FNextOrder rises with each accept, which lets MakeRoom find the oldest connection.
    Watch(std::make_unique<TClientConnection>(std::move(socket), std::move(address), FNextOrder++));
  }
}

void TConnectionReader::TakeBack() {
  std::uint64_t wakeUps = 0;
  (void)!read(FWake.Get(), &wakeUps, sizeof wakeUps);
  std::vector<std::pair<std::unique_ptr<TClientConnection>, bool>> givenBack;
  {
    std::lock_guard lock(FGivenBackMutex);
    // Swapping holds the mutex only briefly, so workers calling GiveBack do not wait while
    // connections are watched again.
    givenBack.swap(FGivenBack);
  }
  for (auto& connectionAndKeep : givenBack) {
    std::unique_ptr<TClientConnection>& connection = connectionAndKeep.first;
    // While stopping, a connection that was to stay open is dropped instead of watched again.
    if (connectionAndKeep.second && !FStopping) {
      Watch(std::move(connection));
    } else {
      Forget(connection->address);
      connection.reset();
    }
  }
}

void TConnectionReader::Watch(std::unique_ptr<TClientConnection> connection) {
  const int fd = connection->socket.Get();
  // A socket epoll will not take is dropped, and Forget undoes the counts raised for it at accept.
  if (!WatchForInput(FEpoll.Get(), fd)) return Forget(connection->address);
  TWaiting& waiting = FWaiting.emplace(fd, TWaiting{std::move(connection), TRequestScanner(FLimits.sizes)}).first->second;
  // Starting at end() leaves SetDeadline nothing to erase.
  waiting.deadline = FDeadlines.end();
  // What a client sent after its last request starts the next one.
  const std::size_t unread = waiting.connection->unread.size();
  FBuffered += unread;
  waiting.state = unread == 0 ? TWait::Idle : TWait::Reading;
  // An idle connection gets the idle time-out; bytes already waiting start the read time-out of
  // the next request.
  SetDeadline(waiting, Clock::now() + (unread == 0 ? FLimits.idleTimeout : FLimits.requestReadTimeout));
  if (unread > 0) Advance(waiting);
}

void TConnectionReader::ReadFrom(TWaiting& waiting) {
  TClientConnection& connection = *waiting.connection;
  bool ended = false;
  // Bytes count toward the round's 256 KiB even while lingering, so one busy connection gives way
  // and epoll reports the rest next round.
  for (std::size_t taken = 0; taken < kReadPerRound;) {
    const ssize_t n = recv(connection.socket.Get(), FChunk.data(), FChunk.size(), 0);
    if (n > 0) {
      const auto size = static_cast<std::size_t>(n);
      taken += size;
      if (waiting.state == TWait::Lingering) continue;
      // The cap covers all connections together: a chunk that would take FBuffered past
      // bufferedBytes refuses this client with 503.
      if (FBuffered + size > FLimits.bufferedBytes) return Answer(waiting, 503);
      if (waiting.state == TWait::Idle) {
        waiting.state = TWait::Reading;
        SetDeadline(waiting, Clock::now() + FLimits.requestReadTimeout);
      }
      connection.unread.append(FChunk.data(), size);
      FBuffered += size;
    } else if (n == 0) {
      ended = true;
      break;
    } else if (errno != EINTR) {
      if (errno == EAGAIN || errno == EWOULDBLOCK) break;
      return Close(waiting);  // reset by the client
    }
  }
  if (waiting.state == TWait::Lingering) {
    if (ended) Close(waiting);
    return;
  }
  // An ended client may still have whole requests in unread; Advance hands them over before the
  // connection closes.
  if (ended) connection.ended = true;
  Advance(waiting);
}

void TConnectionReader::Advance(TWaiting& waiting) {
  TClientConnection& connection = *waiting.connection;
  if (connection.unread.empty()) {
    if (connection.ended) Close(waiting);
    return;
  }
  const TRequestScan scan = waiting.scanner.Scan(connection.unread);
  if (scan.verdict == TRequestScan::TVerdict::Whole) return HandOver(waiting, scan.size);
  if (scan.verdict == TRequestScan::TVerdict::Refused) return Answer(waiting, scan.status);
  if (connection.ended) return Answer(waiting, 400);  // it can never be whole
  // Expect: 100-continue is answered once, before the body, so the client goes on to send it.
  if (waiting.scanner.AwaitsContinue() && !waiting.continueSent) {
    SendWithoutWaiting(connection.socket.Get(), kContinueAnswer);
    waiting.continueSent = true;
  }
  // Reserving the scanner's known size lets a large body arrive without repeated regrowth of the
  // buffer.
  if (const std::size_t size = waiting.scanner.KnownSize(); size > connection.unread.capacity())
    connection.unread.reserve(size);
}

void TConnectionReader::HandOver(TWaiting& waiting, std::size_t size) {
  TClientConnection& connection = *waiting.connection;
  const int fd = connection.socket.Get();
  TWholeRequest request;
  // All of unread leaves FBuffered; bytes of a following request are counted again when Watch
  // takes the connection back.
  FBuffered -= connection.unread.size();
  if (size == connection.unread.size()) {
    request.bytes = std::exchange(connection.unread, std::string());
  } else {
    // Bytes past the first request belong to the next pipelined one and stay with the connection.
    request.bytes = connection.unread.substr(0, size);
    connection.unread = connection.unread.substr(size);
  }
  request.continueSent = waiting.continueSent;
  request.hasBody = waiting.scanner.HasBody();
  request.endsConnection = waiting.scanner.EndsConnection();
  // Leaving epoll before the worker gets the socket keeps the reader from reading while a worker
  // answers.
  epoll_ctl(FEpoll.Get(), EPOLL_CTL_DEL, fd, nullptr);
  FDeadlines.erase(waiting.deadline);
  request.connection = std::move(waiting.connection);
  FWaiting.erase(fd);
  FHandOver(std::move(request));
}

void TConnectionReader::Tell(TWaiting& waiting, int status) {
  SendWithoutWaiting(waiting.connection->socket.Get(), "HTTP/1.1 " + std::to_string(status) + " " +
                                                          ReasonOfRefusal(status) +
                                                          "\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
  // Only requests whose method was scanned are logged; a refusal before that is not.
  if (FLog && !waiting.scanner.Method().empty()) FLog(waiting.scanner.Method(), waiting.scanner.Target(), status);
}

void TConnectionReader::Answer(TWaiting& waiting, int status) {
  Tell(waiting, status);
  Discard(*waiting.connection);
  if (waiting.connection->ended) return Close(waiting);
  // Shutting the write side and lingering for lingerTime lets the client read the answer while its
  // further bytes are read and discarded, until it ends or the linger expires.
  shutdown(waiting.connection->socket.Get(), SHUT_WR);
  waiting.state = TWait::Lingering;
  SetDeadline(waiting, Clock::now() + FLimits.lingerTime);
}

void TConnectionReader::Expire(TWaiting& waiting) {
  // A request half sent gets 400; an idle or lingering connection just closes.
  if (waiting.state == TWait::Reading) return Answer(waiting, 400);
  Close(waiting);
}

bool TConnectionReader::MakeRoom(const std::string* address) {
  TWaiting* oldest = nullptr;
  for (auto& entry : FWaiting) {
    TWaiting& waiting = entry.second;
    if (address && waiting.connection->address != *address) continue;
    if (!oldest || waiting.connection->order < oldest->connection->order) oldest = &waiting;
  }
  if (!oldest) return false;
  // A connection in the middle of a request is told 503 before it closes; an idle or lingering one
  // closes silently.
  if (oldest->state == TWait::Reading) Tell(*oldest, 503);
  Close(*oldest);
  return true;
}

void TConnectionReader::Discard(TClientConnection& connection) {
  FBuffered -= connection.unread.size();
  ReleaseBuffer(connection.unread);
}

void TConnectionReader::Close(TWaiting& waiting) {
  const int fd = waiting.connection->socket.Get();
  epoll_ctl(FEpoll.Get(), EPOLL_CTL_DEL, fd, nullptr);
  // end() marks a connection with no deadline to erase.
  if (waiting.deadline != FDeadlines.end()) FDeadlines.erase(waiting.deadline);
  Discard(*waiting.connection);
  Forget(waiting.connection->address);
  FWaiting.erase(fd);
}

void TConnectionReader::Forget(const std::string& address) {
  if (const auto open = FOpenByAddress.find(address); open != FOpenByAddress.end() && --open->second == 0)
    FOpenByAddress.erase(open);
  // Undoes the increments made at accept, both per address and in all.
  --FOpen;
  // Each close frees a slot, so accepting resumes if it was paused.
  PauseAccepting(false);
}

void TConnectionReader::SetDeadline(TWaiting& waiting, Clock::time_point when) {
  if (waiting.deadline != FDeadlines.end()) FDeadlines.erase(waiting.deadline);
  waiting.deadline = FDeadlines.emplace(when, waiting.connection->socket.Get());
}

void TConnectionReader::PauseAccepting(bool pause) {
  if (pause == FAcceptPaused) return;
  epoll_event event{};
  // Events of 0 keep the listening socket in epoll but silent, so new clients wait in the backlog
  // until a connection closes.
  event.events = pause ? 0u : static_cast<std::uint32_t>(EPOLLIN);
  event.data.fd = FListening;
  epoll_ctl(FEpoll.Get(), EPOLL_CTL_MOD, FListening, &event);
  FAcceptPaused = pause;
}

}  // namespace sample
