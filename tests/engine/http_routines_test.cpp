// The HTTP routine set against real HTTP and HTTPS servers on 127.0.0.1.
//
// The local peers are cpp-httplib servers; the test program needs the cpp-httplib library
// (with its OpenSSL support) at link time. Built without it, the suite reports itself skipped.
#include "engine/http_routines.h"

#include <gtest/gtest.h>

#if defined(CPPHTTPLIB_OPENSSL_SUPPORT)

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/engine.h"
#include "engine/http_client.h"
#include "engine/http_request_object.h"
#include "engine/parser.h"
#include "platform/command_line.h"
#include "platform/files.h"
#include "platform/process.h"
#include "support/endless_answer.h"
#include "support/temp_dir.h"
#include "support/trickling_answer.h"

namespace zuv {
namespace {

// --- A self-signed certificate made for the test (its name is deliberately not 127.0.0.1)

struct PkeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct X509Free {
  void operator()(X509* c) const { X509_free(c); }
};
struct FileClose {
  void operator()(FILE* f) const { std::fclose(f); }
};

void WriteSelfSignedCertificate(const std::string& certPath, const std::string& keyPath,
                                const char* subjectAltName) {
  std::unique_ptr<EVP_PKEY, PkeyFree> key(EVP_EC_gen("P-256"));
  ASSERT_TRUE(key);
  std::unique_ptr<X509, X509Free> cert(X509_new());
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600);
  X509_set_pubkey(cert.get(), key.get());
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("zuv test peer"), -1, -1, 0);
  X509_set_issuer_name(cert.get(), name);
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert.get(), cert.get(), nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, subjectAltName);
  ASSERT_NE(ext, nullptr);
  X509_add_ext(cert.get(), ext, -1);
  X509_EXTENSION_free(ext);
  ASSERT_GT(X509_sign(cert.get(), key.get(), EVP_sha256()), 0);
  std::unique_ptr<FILE, FileClose> c(std::fopen(certPath.c_str(), "wb"));
  std::unique_ptr<FILE, FileClose> k(std::fopen(keyPath.c_str(), "wb"));
  ASSERT_TRUE(c && k);
  PEM_write_X509(c.get(), cert.get());
  PEM_write_PrivateKey(k.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
}

// --- The local peer's handlers

std::string Field(const httplib::Request& req, const char* name) {
  return req.get_header_value(name);
}

// Method, the headers a test looks at and the body, in one line.
void Echo(const httplib::Request& req, httplib::Response& res) {
  res.set_content("M:" + req.method + "|C:" + Field(req, "Cookie") + "|A:" + Field(req, "Authorization") +
                      "|T:" + Field(req, "Content-Type") + "|X:" + Field(req, "X-Test") + "|B:" + req.body,
                  "text/plain; charset=utf-8");
}

// How long a peer stays when a client does not end an exchange itself: far beyond every
// limit the tests set, so that a loaded machine never sees the peer go first, yet a client
// without a working limit fails its test instead of hanging.
constexpr auto kPeerPatience = std::chrono::seconds(60);

// The bound within which a limit of about a second ends a request: generous for a loaded
// machine, and still far below the 30 s of the default limits.
constexpr auto kWithinASecondsLimit = std::chrono::seconds(10);

class PeerControl {
 public:
  // Holds a handler until released (teardown releases every one) or kPeerPatience passed.
  void Hold() {
    std::unique_lock lock(mutex_);
    cv_.wait_for(lock, kPeerPatience, [this] { return released_; });
  }
  void Release() {
    {
      std::lock_guard lock(mutex_);
      released_ = true;
    }
    cv_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool released_ = false;
};

// A socket that listens on 127.0.0.1 at a port the system chooses (set in `port`, which
// stays 0 when there is none).
int ListenOnLoopback(int& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
      ::listen(fd, 8) == 0 && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
    port = ntohs(address.sin_port);
  return fd;
}

// A peer that takes connections (the system's listen queue does) and then never reads nor
// answers: a service that accepts and stays silent. It closes when the test ends it, or after
// kPeerPatience, which resets the connections.
class SilentPeer {
 public:
  SilentPeer() {
    fd_ = ListenOnLoopback(port_);
    watchdog_ = std::thread([this] {
      std::unique_lock lock(mutex_);
      cv_.wait_for(lock, kPeerPatience, [this] { return done_; });
      Close();
    });
  }
  ~SilentPeer() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    cv_.notify_all();
    watchdog_.join();
  }
  SilentPeer(const SilentPeer&) = delete;
  SilentPeer& operator=(const SilentPeer&) = delete;

  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  int Port() const { return port_; }

 private:
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  int fd_ = -1;
  int port_ = 0;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool done_ = false;
  std::thread watchdog_;
};

// A peer that takes the first connection and reads what comes in 64 KiB every 200 ms: a
// service that takes a request body so slowly that it never pauses long enough for a
// per-byte time-out. It reads until the client goes or the test ends it; kPeerPatience after
// the connection came it closes.
class SlowReaderPeer {
 public:
  SlowReaderPeer() {
    fd_ = ListenOnLoopback(port_);
    reader_ = std::thread([this] { Read(); });
  }
  ~SlowReaderPeer() {
    done_ = true;
    reader_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  SlowReaderPeer(const SlowReaderPeer&) = delete;
  SlowReaderPeer& operator=(const SlowReaderPeer&) = delete;

  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  int Port() const { return port_; }
  bool Connected() const { return connected_; }

 private:
  void Read() {
    timeval wait{0, 100 * 1000};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    int connection = -1;
    while (connection < 0 && !done_) connection = ::accept(fd_, nullptr, nullptr);
    connected_ = connection >= 0;
    const auto end = std::chrono::steady_clock::now() + kPeerPatience;
    std::string buffer(64 * 1024, '\0');
    while (connection >= 0 && !done_ && std::chrono::steady_clock::now() < end) {
      if (::recv(connection, buffer.data(), buffer.size(), MSG_DONTWAIT) == 0) break;  // gone
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    if (connection >= 0) ::close(connection);
  }

  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> done_{false};
  std::atomic<bool> connected_{false};
  std::thread reader_;
};

// A link to a peer on 127.0.0.1 that passes nothing of its first connection for 300 ms, as a
// slow network would: a TLS handshake through it takes that long at least. It closes when
// either side does or the test ends it.
class DelayedLink {
 public:
  explicit DelayedLink(int peerPort) : peerPort_(peerPort) {
    fd_ = ListenOnLoopback(port_);
    thread_ = std::thread([this] { Serve(); });
  }
  ~DelayedLink() {
    done_ = true;
    thread_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  DelayedLink(const DelayedLink&) = delete;
  DelayedLink& operator=(const DelayedLink&) = delete;

  int Port() const { return port_; }

 private:
  void Serve() {
    timeval wait{0, 100 * 1000};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    int client = -1;
    while (client < 0 && !done_) client = ::accept(fd_, nullptr, nullptr);
    if (client < 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const int peer = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(peerPort_));
    if (peer >= 0 && ::connect(peer, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) Relay(client, peer);
    if (peer >= 0) ::close(peer);
    ::close(client);
  }
  void Relay(int a, int b) {
    std::string buffer(64 * 1024, '\0');
    while (!done_) {
      pollfd ends[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
      if (::poll(ends, 2, 100) < 0) return;
      for (int i = 0; i < 2; ++i) {
        if ((ends[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
        const ssize_t got = ::recv(ends[i].fd, buffer.data(), buffer.size(), 0);
        if (got <= 0) return;
        if (::send(ends[1 - i].fd, buffer.data(), static_cast<std::size_t>(got), MSG_NOSIGNAL) != got) return;
      }
    }
  }

  int peerPort_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// The window's event pump as a message box opened during a request holds it, for the life of
// the object: at its first turn after the request went out (its first turn comes before)
// once `from` holds, it returns only when `until` holds and `away` has passed since that
// turn began. Its other turns return at once.
class PumpHeldOnce {
 public:
  PumpHeldOnce(std::function<bool()> from, std::function<bool()> until, std::chrono::milliseconds away) {
    platform::SetEventPump([this, from = std::move(from), until = std::move(until), away] {
      if (++turns_ < 2 || held_ || !from()) return;
      held_ = true;
      const auto start = std::chrono::steady_clock::now();
      while (!until() || std::chrono::steady_clock::now() - start < away) {
        if (std::chrono::steady_clock::now() - start > kPeerPatience) {
          ADD_FAILURE() << "what the held pump waits for never came";
          return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
  }
  ~PumpHeldOnce() { platform::SetEventPump(nullptr); }
  PumpHeldOnce(const PumpHeldOnce&) = delete;
  PumpHeldOnce& operator=(const PumpHeldOnce&) = delete;

  bool Held() const { return held_; }

 private:
  int turns_ = 0;
  bool held_ = false;
};

// Records the requests the client performs, for the life of the object.
class RequestTrace {
 public:
  RequestTrace() {
    SetHttpRequestTrace([this](const THttpRequest& request) {
      std::lock_guard lock(mutex_);
      requests_.push_back(request);
    });
  }
  ~RequestTrace() { SetHttpRequestTrace(nullptr); }
  RequestTrace(const RequestTrace&) = delete;
  RequestTrace& operator=(const RequestTrace&) = delete;

  std::vector<THttpRequest> Requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  std::mutex mutex_;
  std::vector<THttpRequest> requests_;
};

void AddRoutes(httplib::Server& server, PeerControl& control) {
  server.Get("/echo", Echo);
  server.Post("/echo", Echo);
  server.Put("/echo", Echo);
  server.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
    res.status = 404;
    res.set_content("nothing here", "text/plain");
  });
  server.Get("/bytes", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string("\x00\xC8\x41", 3), "application/octet-stream");
  });
  server.Get("/latin", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("caf\xE9", "text/plain; charset=iso-8859-1");
  });
  server.Get("/plain", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("caf\xE9", "text/plain");
  });
  server.Get("/utf8", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("caf\xC3\xA9", "text/plain; charset=utf-8");
  });
  // A body given in hexadecimal with the content type given.
  server.Get("/text", [](const httplib::Request& req, httplib::Response& res) {
    const std::string hex = req.get_param_value("hex");
    std::string body;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
      body += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    res.set_content(body, req.get_param_value("type").c_str());
  });
  server.Get("/headers", [](const httplib::Request&, httplib::Response& res) {
    res.set_header("X-Reply", "yes");
    res.set_header("Set-Cookie", "session=42");
    res.set_content("h", "text/plain");
  });
  server.Get("/redirect", [](const httplib::Request&, httplib::Response& res) {
    res.set_redirect("/echo");
  });
  server.Get("/slow", [&control](const httplib::Request&, httplib::Response& res) {
    control.Hold();
    res.set_content("late", "text/plain");
  });
  server.Get("/auth", [](const httplib::Request& req, httplib::Response& res) {
    if (req.get_header_value("Authorization") != "Basic YWdlbnQ6czNjcmV0") {  // agent:s3cret
      res.status = 401;
      res.set_header("WWW-Authenticate", "Basic realm=\"test\"");
      return;
    }
    res.set_content("welcome agent", "text/plain");
  });
  server.Post("/ansi", [](const httplib::Request& req, httplib::Response& res) {
    // Answers with the size it got and the bytes back.
    res.set_content(std::to_string(req.body.size()) + ":" + req.body, "application/octet-stream");
  });
  // n bytes, with their length announced, or chunked with chunked=1.
  server.Get("/sized", [](const httplib::Request& req, httplib::Response& res) {
    auto body = std::make_shared<std::string>(std::stoul(req.get_param_value("n")), 'y');
    if (req.get_param_value("chunked") != "1") {
      res.set_content(*body, "text/plain");
      return;
    }
    res.set_chunked_content_provider("text/plain", [body](std::size_t offset, httplib::DataSink& sink) {
      if (offset >= body->size()) {
        sink.done();
        return true;
      }
      return sink.write(body->data() + offset, std::min<std::size_t>(body->size() - offset, 4096));
    });
  });
  // Announces n bytes, then holds them back until released (or 3 s passed).
  server.Get("/announced", [&control](const httplib::Request& req, httplib::Response& res) {
    res.set_content_provider(std::stoul(req.get_param_value("n")), "text/plain",
                             [&control](std::size_t, std::size_t, httplib::DataSink&) {
                               control.Hold();
                               return false;
                             });
  });
  // 100 bytes announced, one every 200 ms: 20 s in all, never a pause of a second.
  server.Get("/trickle", testsupport::TricklingAnswer(100, std::chrono::milliseconds(200)));
  server.Post("/trickle", testsupport::TricklingAnswer(100, std::chrono::milliseconds(200)));
  server.Get("/trickle-short", testsupport::TricklingAnswer(5, std::chrono::milliseconds(200)));
  // An answer of 1 MiB of XML in ASCII, with its length announced.
  server.Get("/large", [](const httplib::Request&, httplib::Response& res) {
    std::string body = "<a>";
    while (body.size() < (1u << 20)) body += "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVo=\n";
    res.set_content(body + "</a>", "text/xml; charset=UTF-8");
  });
  server.Post("/form", [](const httplib::Request& req, httplib::Response& res) {
    std::string out;
    for (const auto& [key, part] : req.files)
      out += key + "=" + part.content + "|" + part.filename + "|" + part.content_type + ";";
    res.set_content(out, "text/plain");
  });
}

// --- Fixture: an engine with the set, a plain peer and a TLS peer

class HttpRoutinesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetProcessCommandLine("prog");
    engine_ = std::make_unique<Tzuv_cpI>();
    set_ = std::make_unique<TzuvHTTP_cpIII>();
    engine_->AddInterface(set_.get());

    AddRoutes(server_, control_);
    server_.Get("/endless", endless_.Handler());
    server_.Get("/counted", [this](const httplib::Request&, httplib::Response& res) {
      ++counted_;
      res.set_content("counted", "text/plain");
    });
    // 8 bytes, 300 ms after the request came; noted once they are handed to the connection.
    server_.Get("/in-time", [this](const httplib::Request&, httplib::Response& res) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      res.set_content_provider(8, "text/plain", [this](std::size_t, std::size_t, httplib::DataSink& sink) {
        const bool written = sink.write("in time!", 8);
        answered_ = written;
        return written;
      });
    });
    // Takes the body as fast as it comes and answers with its size.
    server_.Post("/took", [](const httplib::Request&, httplib::Response& res, const httplib::ContentReader& read) {
      std::size_t size = 0;
      read([&size](const char*, std::size_t length) {
        size += length;
        return true;
      });
      res.set_content("took " + std::to_string(size), "text/plain");
    });
    server_.set_pre_routing_handler([this](const httplib::Request&, httplib::Response&) {
      ++arrived_;
      return httplib::Server::HandlerResponse::Unhandled;
    });
    server_.set_logger([this](const httplib::Request&, const httplib::Response&) { ++requests_; });
    port_ = server_.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port_, 0);
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    WaitRunning(server_);
  }

  void TearDown() override {
    control_.Release();
    StopPeer(server_, thread_);
    if (tls_) StopPeer(*tls_, tlsThread_);
  }

  static void WaitRunning(httplib::Server& server) {
    for (int i = 0; i < 200 && !server.is_running(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  static void StopPeer(httplib::Server& server, std::thread& thread) {
    server.stop();
    if (thread.joinable()) thread.join();
  }

  // A TLS peer with a self-signed certificate named for another host.
  void StartTlsPeer() {
    const std::string cert = dir_.Path("cert.pem");
    const std::string key = dir_.Path("key.pem");
    WriteSelfSignedCertificate(cert, key, "DNS:peer.invalid");
    tls_ = std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str());
    ASSERT_TRUE(tls_->is_valid());
    AddRoutes(*tls_, control_);
    tlsPort_ = tls_->bind_to_any_port("127.0.0.1");
    ASSERT_GT(tlsPort_, 0);
    tlsThread_ = std::thread([this] { tls_->listen_after_bind(); });
    WaitRunning(*tls_);
  }

  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  std::string TlsUrl(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(tlsPort_) + path;
  }
  static std::string Quote(const std::string& text) {
    std::string out = "\"";
    for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
  }

  std::string R(const std::string& statement) { return engine_->ResolveStatement(statement); }
  // The message of the error the statement raises.
  std::string Err(const std::string& statement) {
    try {
      R(statement);
    } catch (const std::exception& e) {
      return e.what();
    }
    return "(no error)";
  }
  std::string Open(const std::string& method, const std::string& url, const std::string& user = "",
                   const std::string& password = "") {
    return R("[HTTPOpen(" + Quote(method) + "," + Quote(url) + ",\"False\"," + Quote(user) + "," +
             Quote(password) + ")]");
  }
  std::string Send(const std::string& body = "") { return R("[HTTPSend(" + Quote(body) + ")]"); }
  void SetVar(const std::string& name, const std::string& value) {
    engine_->Parser().SetVariable(name, value);
  }

  testsupport::TempDir dir_;
  testsupport::ScopedEnv tmp_{"TMPDIR", dir_.Path().c_str()};
  testsupport::ScopedEnv noProxy_{"no_proxy", "127.0.0.1"};  // the peers are always direct
  std::unique_ptr<Tzuv_cpI> engine_;
  std::unique_ptr<TzuvHTTP_cpIII> set_;
  PeerControl control_;
  testsupport::EndlessAnswer endless_{32 << 20};
  std::atomic<int> counted_{0};  // requests that reached /counted
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::atomic<int> requests_{0};  // requests the plain peer answered
  std::atomic<int> arrived_{0};   // requests whose head reached the plain peer
  std::atomic<bool> answered_{false};  // /in-time's answer went out
  std::unique_ptr<httplib::SSLServer> tls_;
  std::thread tlsThread_;
  int tlsPort_ = 0;
};

// --- Registry and request objects

TEST_F(HttpRoutinesTest, RegistersTheRoutineTableInOrder) {
  const char* expected[] = {
      "HTTPInit", "HTTPInitServer", "HTTPOpen", "HTTPClose", "HTTPSend", "HTTPStatus",
      "HTTPStatusText", "HTTPResponseText", "HTTPResponseBody", "HTTPGetResponseHeader",
      "HTTPGetAllResponseHeaders", "HTTPSetRequestHeader", "HTTPGetOption", "HTTPSetOption",
      "HTTPIndyInit", "HTTPIndyBasicAuthentication", "HTTPIndyClose", "HTTPIndyGet",
      "HTTPIndyPost", "HTTPIndyResponseCode", "HTTPIndyResponseText", "HTTPIndyPostMultiPart",
      "MultiPartInit", "MultiPartAddFormField", "MultiPartAddFile", "HTTPDownloadURL", "XXX"};
  const auto& broker = set_->InstructionsBroker();
  ASSERT_EQ(broker.Count(), 27);
  for (int i = 0; i < 27; ++i) EXPECT_EQ(broker.Name(i), expected[i]) << i;
}

TEST_F(HttpRoutinesTest, VersionsOfTheRequestObjects) {
  struct Case {
    const char* statement;
    const char* result;
  } cases[] = {
      {"[HTTPInit()]", "1"},
      {"[HTTPInit(\"\")]", "1"},
      {"[HTTPInit(\"26\")]", "1"},
      {"[HTTPInit(\"$28\")]", "1"},   // 40
      {"[HTTPInit(\" x1A\")]", "1"},  // 26
      {"[HTTPInit(\"60\")]", "Standard XMLHTTP version '60' not supported on this machine.\r\nCoXMLHTTP failed"},
      {"[HTTPInitServer()]", "1"},
      {"[HTTPInitServer(\"40\")]", "1"},
      {"[HTTPInitServer(\"26\")]",
       "Server XMLHTTP version '26' not supported on this machine.\r\nCoServerXMLHTTP failed"},
  };
  for (const auto& c : cases) EXPECT_EQ(R(c.statement), c.result) << c.statement;
}

TEST_F(HttpRoutinesTest, VersionFailuresLeaveNoRequestObject) {
  ASSERT_EQ(R("[HTTPInit()]"), "1");
  R("[HTTPInit(\"60\")]");
  EXPECT_EQ(set_->RequestObject(), nullptr);
  R("[HTTPInitServer(\"50\")]");
  EXPECT_EQ(set_->ServerObject(), nullptr);
  // A version that is no number, or two arguments, fail the statement.
  EXPECT_EQ(Err("[HTTPInit(\"six\")]"), "'six' is not a valid integer value");
  EXPECT_EQ(Err("[HTTPInitServer(\"1\",\"2\")]"), "HTTPInitServer: 2 items found but 1 expected.\r\n1\r\n2\r\n");
  EXPECT_EQ(Err("[HTTPSend()]"), "HTTPSend: 0 items found but 1 expected.\r\n");
}

TEST_F(HttpRoutinesTest, ServerTimeoutsComeFromRunVariables) {
  ASSERT_EQ(R("[HTTPInitServer()]"), "1");
  EXPECT_EQ(set_->ServerObject(), set_->RequestObject());
  EXPECT_EQ(set_->ServerObject()->ConnectTimeoutMs(), 60000);  // resolve 0 + connect 60 s
  EXPECT_EQ(set_->ServerObject()->SendTimeoutMs(), 30000);
  EXPECT_EQ(set_->ServerObject()->ReceiveTimeoutMs(), 30000);

  SetVar("APPVAR_Timeout_Connect", "5");
  SetVar("APPVAR_Timeout_Resolve", "2");
  SetVar("APPVAR_Timeout_Receive", "$2D");
  ASSERT_EQ(R("[HTTPInitServer()]"), "1");
  EXPECT_EQ(set_->ServerObject()->ConnectTimeoutMs(), 7000);
  EXPECT_EQ(set_->ServerObject()->SendTimeoutMs(), 30000);
  EXPECT_EQ(set_->ServerObject()->ReceiveTimeoutMs(), 45000);

  SetVar("APPVAR_Timeout_Send", "soon");
  EXPECT_EQ(R("[HTTPInitServer()]"),
            "Server XMLHTTP version '0' not supported on this machine.\r\n'soon' is not a valid integer value");
  EXPECT_EQ(set_->RequestObject(), nullptr);

  // A processor hands its own reader in.
  set_->SetRunVariableReader([](const std::string& name) {
    return name == "APPVAR_Timeout_Connect" ? std::string("9") : std::string();
  });
  ASSERT_EQ(R("[HTTPInitServer()]"), "1");
  EXPECT_EQ(set_->ServerObject()->ConnectTimeoutMs(), 9000);
}

TEST_F(HttpRoutinesTest, GetWithHeadersStatusAndResponse) {
  ASSERT_EQ(R("[HTTPInit()]"), "1");
  ASSERT_EQ(Open("GET", Url("/headers")), "1");
  ASSERT_EQ(Send(), "1");
  EXPECT_EQ(R("[HTTPStatus()]"), "200");
  EXPECT_EQ(R("[HTTPStatusText()]"), "OK");
  EXPECT_EQ(R("[HTTPGetResponseHeader(\"x-reply\")]"), "yes");
  EXPECT_EQ(R("[HTTPGetResponseHeader(\"Set-Cookie\")]"), "session=42");
  EXPECT_EQ(R("[HTTPGetResponseHeader(\"X-Absent\")]"), "");
  const std::string all = R("[HTTPGetAllResponseHeaders()]");
  EXPECT_NE(all.find("X-Reply: yes\r\n"), std::string::npos) << all;
  EXPECT_EQ(all.find("HTTP/1.1"), std::string::npos) << all;
  EXPECT_EQ(R("[HTTPResponseText()]"), "h");

  // Request headers go with the request; redirects are followed.
  ASSERT_EQ(Open("GET", Url("/redirect")), "1");
  ASSERT_EQ(R("[HTTPSetRequestHeader(\"X-Test\",\"one two\")]"), "1");
  SetVar("injected", "a\r\nX-Other: b");
  EXPECT_EQ(R("[HTTPSetRequestHeader(\"X-Test\",{injected})]"), "The parameter is incorrect.");
  ASSERT_EQ(Send(), "1");
  EXPECT_EQ(R("[HTTPStatus()]"), "200");
  EXPECT_EQ(R("[HTTPResponseText()]"), "M:GET|C:|A:|T:|X:one two|B:");
}

TEST_F(HttpRoutinesTest, PostSendsTheBodyAsUtf8) {
  ASSERT_EQ(R("[HTTPInit(\"30\")]"), "1");
  ASSERT_EQ(Open("POST", Url("/echo")), "1");
  ASSERT_EQ(R("[HTTPSetRequestHeader(\"Content-Type\",\"text/xml\")]"), "1");
  ASSERT_EQ(Send("<a>caf\xC3\xA9 \"q\"</a>"), "1");
  EXPECT_EQ(R("[HTTPResponseText()]"), "M:POST|C:|A:|T:text/xml|X:|B:<a>caf\xC3\xA9 \"q\"</a>");

  // Another method, with credentials from the open call; a new open starts fresh headers.
  ASSERT_EQ(Open("PUT", Url("/echo"), "agent", "s3cret"), "1");
  ASSERT_EQ(Send("x"), "1");
  EXPECT_EQ(R("[HTTPResponseText()]"),
            "M:PUT|C:|A:Basic YWdlbnQ6czNjcmV0|T:text/plain; charset=UTF-8|X:|B:x");
}

TEST_F(HttpRoutinesTest, ResponseTextAndBody) {
  ASSERT_EQ(R("[HTTPInit()]"), "1");
  ASSERT_EQ(Open("GET", Url("/bytes")), "1");
  ASSERT_EQ(Send(), "1");
  // Bytes 0, 200 and 65 come back as the characters with those codes.
  EXPECT_EQ(R("[HTTPResponseBody()]"), std::string("\x00\xC3\x88\x41", 4));

  ASSERT_EQ(Open("GET", Url("/latin")), "1");
  ASSERT_EQ(Send(), "1");
  EXPECT_EQ(R("[HTTPResponseText()]"), "caf\xC3\xA9");

  ASSERT_EQ(Open("GET", Url("/missing")), "1");
  ASSERT_EQ(Send(), "1");  // an answer, whatever its status
  EXPECT_EQ(R("[HTTPStatus()]"), "404");
  EXPECT_EQ(R("[HTTPStatusText()]"), "Not Found");
  EXPECT_EQ(R("[HTTPResponseText()]"), "nothing here");
}

TEST_F(HttpRoutinesTest, ResponseRoutinesNeedARequestAndAnAnswer) {
  for (const char* routine : {"HTTPStatus", "HTTPStatusText", "HTTPResponseText", "HTTPResponseBody",
                              "HTTPGetAllResponseHeaders"})
    EXPECT_EQ(Err(std::string("[") + routine + "()]"), std::string(routine) + " only valid after HTTPInit");
  EXPECT_EQ(Open("GET", Url("/echo")), "HTTPOpen only valid after HTTPInit");

  ASSERT_EQ(R("[HTTPInit()]"), "1");
  EXPECT_EQ(Err("[HTTPStatus()]"),
            "The data necessary to complete this operation is not yet available.");
  EXPECT_EQ(Send(), "The request is not open; call HTTPOpen first.");
  EXPECT_EQ(R("[HTTPOpen(\"GET\",\"" + Url("/echo") + "\",\"maybe\",\"\",\"\")]"),
            "'maybe' is not a valid boolean value");

  // Closing releases the request object.
  EXPECT_EQ(R("[HTTPClose()]"), "");
  EXPECT_EQ(set_->RequestObject(), nullptr);
}

TEST_F(HttpRoutinesTest, AsynchronousOpenHasItsAnswerAfterSend) {
  ASSERT_EQ(R("[HTTPInit()]"), "1");
  ASSERT_EQ(R("[HTTPOpen(\"GET\",\"" + Url("/echo") + "\",\"1\",\"\",\"\")]"), "1");
  ASSERT_EQ(Send(), "1");
  EXPECT_EQ(R("[HTTPStatus()]"), "200");
}

// A failure says what went wrong once: libcurl's detail where it adds something, else the
// code's own text, with the system's reason for a refused connection (the caller names the
// address already).
TEST_F(HttpRoutinesTest, TransportFailuresReturnTheirMessageOnce) {
  struct Case {
    std::string url;
    std::string message;
  };
  const Case cases[] = {
      {"http://127.0.0.1:1/", "Couldn't connect to server: Connection refused"},
      {"http://[::1]:1/", "Couldn't connect to server: Connection refused"},
      {"file:///etc/hostname", "Protocol \"file\" not supported or disabled in libcurl"},
      {"http://127.0.0.1:99999/", "URL using bad/illegal format or missing URL"},
      {"http://host.invalid/", "Could not resolve host: host.invalid"},
  };
  ASSERT_EQ(R("[HTTPInit()]"), "1");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    ASSERT_EQ(Open("GET", c.url), "1");
    EXPECT_EQ(Send(), c.message);
  }
  // Every family of requests says it the same way.
  ASSERT_EQ(R("[HTTPIndyInit()]"), "1");
  EXPECT_EQ(R("[HTTPIndyGet(\"http://127.0.0.1:1/\")]"), cases[0].message);
  EXPECT_EQ(R("[HTTPDownloadURL(\"http://127.0.0.1:1/\"," + Quote(dir_.Path("x.bin")) + ")]"),
            cases[0].message);
}

TEST_F(HttpRoutinesTest, CookieHeadersGoToTheServerObject) {
  EXPECT_EQ(R("[HTTPSetRequestHeader(\"Cookie\",\"a=1\")]"),
            "SetRequestHeader COOKIE only valid after HTTPInitServer");

  ASSERT_EQ(R("[HTTPInitServer()]"), "1");
  ASSERT_EQ(Open("GET", Url("/echo")), "1");
  ASSERT_EQ(R("[HTTPSetRequestHeader(\"COOKIE\",\"a=1\")]"), "1");
  ASSERT_EQ(Send(), "1");
  EXPECT_EQ(R("[HTTPResponseText()]"), "M:GET|C:a=1|A:|T:|X:|B:");

  // After HTTPInit the cookie still goes to the server object, not to the new request.
  ASSERT_EQ(R("[HTTPInit()]"), "1");
  EXPECT_NE(set_->RequestObject(), set_->ServerObject());
  ASSERT_NE(set_->ServerObject(), nullptr);
  ASSERT_EQ(Open("GET", Url("/echo")), "1");
  ASSERT_EQ(R("[HTTPSetRequestHeader(\"cookie\",\"b=2\")]"), "1");
  ASSERT_EQ(Send(), "1");
  EXPECT_EQ(R("[HTTPResponseText()]"), "M:GET|C:|A:|T:|X:|B:");
}

TEST_F(HttpRoutinesTest, OptionsNeedTheServerObject) {
  EXPECT_EQ(R("[HTTPGetOption(\"2\")]"), "HTTP Request method GetOption only valid after HTTPInitServer");
  EXPECT_EQ(R("[HTTPSetOption(\"2\",\"0\")]"), "HTTP Request method SetOption only valid after HTTPInitServer");
  ASSERT_EQ(R("[HTTPInitServer()]"), "1");
  EXPECT_EQ(R("[HTTPGetOption(\"0\")]"), "65001");
  EXPECT_EQ(R("[HTTPGetOption(\"2\")]"), "0");  // certificates are checked
  EXPECT_EQ(R("[HTTPSetOption(\"2\",\"$3300\")]"), "1");
  EXPECT_EQ(R("[HTTPGetOption(\"2\")]"), "13056");
  EXPECT_EQ(R("[HTTPGetOption(\"9\")]"), "The parameter is incorrect.");
  EXPECT_EQ(R("[HTTPSetOption(\"1\",\"yes\")]"), "'yes' is not a valid integer value");
}

TEST_F(HttpRoutinesTest, ReceiveTimeoutEndsAStalledRequest) {
  SetVar("APPVAR_Timeout_Receive", "1");
  SetVar("APPVAR_Timeout_Send", "1");
  ASSERT_EQ(R("[HTTPInitServer()]"), "1");
  ASSERT_EQ(Open("GET", Url("/slow")), "1");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Send(), "The operation timed out");
  EXPECT_LT(std::chrono::steady_clock::now() - start, kWithinASecondsLimit);
}

// The receive time-out holds on its own: a larger send time-out does not stretch it.
TEST_F(HttpRoutinesTest, ReceiveTimeoutHoldsWhateverTheSendTimeout) {
  SilentPeer silent;
  ASSERT_GT(silent.Port(), 0);
  struct Case {
    const char* send;  // nullptr: not set (30 s)
    const char* url;
  };
  const Case cases[] = {{nullptr, "/slow"}, {"30", "/slow"}, {"600", "silent"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.send ? c.send : "default");
    SetVar("APPVAR_Timeout_Receive", "1");
    SetVar("APPVAR_Timeout_Send", c.send ? c.send : "");
    ASSERT_EQ(R("[HTTPInitServer()]"), "1");
    ASSERT_EQ(Open("GET", std::string(c.url) == "silent" ? silent.Url("/") : Url(c.url)), "1");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Send(), "The operation timed out");
    EXPECT_LT(std::chrono::steady_clock::now() - start, kWithinASecondsLimit);
  }
}

// The client applies each limit in its own phase of the exchange.
TEST_F(HttpRoutinesTest, ClientSendAndReceiveLimitsAreSeparate) {
  SilentPeer silent;
  ASSERT_GT(silent.Port(), 0);
  const auto elapsed = [](const THttpRequest& request) {
    const auto start = std::chrono::steady_clock::now();
    try {
      PerformHttpRequest(request);
      ADD_FAILURE() << "answered";
    } catch (const EHttpError& e) {
      EXPECT_STREQ(e.what(), "The operation timed out");
    }
    return std::chrono::steady_clock::now() - start;
  };

  // Nothing comes back: the receive limit ends the wait, the send limit plays no part.
  THttpRequest get;
  get.url = silent.Url("/");
  get.sendTimeoutMs = 600000;
  get.receiveTimeoutMs = 1000;
  EXPECT_LT(elapsed(get), kWithinASecondsLimit);

  // A body the peer never takes: the send limit ends it, although receiving has no limit.
  THttpRequest post;
  post.method = "POST";
  post.url = silent.Url("/");
  post.body.assign(32u << 20, 'x');
  post.sendTimeoutMs = 1000;
  post.receiveTimeoutMs = 0;
  EXPECT_LT(elapsed(post), kWithinASecondsLimit);

  // A slow answer within the limits arrives.
  THttpRequest slow;
  slow.url = Url("/slow");
  slow.receiveTimeoutMs = 20000;
  std::thread release([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    control_.Release();
  });
  const THttpResponse response = PerformHttpRequest(slow);
  release.join();
  EXPECT_EQ(response.body, "late");
}

// A peer that trickles its answer, a byte now and then, holds no request beyond the receive
// time-out: it counts from the request, not from the last byte. An answer that comes in
// time, however slowly, still arrives.
TEST_F(HttpRoutinesTest, ATricklingAnswerEndsAtTheReceiveTimeoutCountedFromTheRequest) {
  SetVar("APPVAR_Timeout_Receive", "1");
  for (const char* method : {"GET", "POST"}) {
    SCOPED_TRACE(method);
    ASSERT_EQ(R("[HTTPInitServer()]"), "1");
    ASSERT_EQ(Open(method, Url("/trickle")), "1");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Send("report"), "The operation timed out");
    EXPECT_LT(std::chrono::steady_clock::now() - start, kWithinASecondsLimit);
  }

  THttpRequest request;
  request.url = Url("/trickle");
  request.receiveTimeoutMs = 1000;
  try {
    PerformHttpRequest(request);
    ADD_FAILURE() << "answered";
  } catch (const EHttpError& e) {
    EXPECT_STREQ(e.what(), "The operation timed out");
  }
  request.url = Url("/trickle-short");
  request.receiveTimeoutMs = 20000;
  EXPECT_EQ(PerformHttpRequest(request).body, std::string(5, 'x'));
}

// The same for a body that the peer takes a little at a time: the send time-out counts from
// the moment the body starts to go out.
TEST_F(HttpRoutinesTest, ABodyTakenSlowlyEndsAtTheSendTimeout) {
  SlowReaderPeer peer;
  ASSERT_GT(peer.Port(), 0);
  THttpRequest post;
  post.method = "POST";
  post.url = peer.Url("/");
  post.body.assign(64u << 20, 'x');
  post.sendTimeoutMs = 1000;
  post.receiveTimeoutMs = 0;
  const auto start = std::chrono::steady_clock::now();
  try {
    PerformHttpRequest(post);
    ADD_FAILURE() << "answered";
  } catch (const EHttpError& e) {
    EXPECT_STREQ(e.what(), "The operation timed out");
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, kWithinASecondsLimit);
}

// A limit ends only an exchange that is still incomplete when it passes, however late the
// program looks: while a message box holds the event pump past the limit, a connection made,
// a body the peer took or an answer that came meanwhile is taken when the pump returns. What
// is still missing then ends the request.
TEST_F(HttpRoutinesTest, ALimitThatPassedWhileTheProgramWasAwayEndsOnlyWhatIsStillMissing) {
  StartTlsPeer();
  SlowReaderPeer slowReader;
  ASSERT_GT(slowReader.Port(), 0);
  DelayedLink slowLink(tlsPort_);
  ASSERT_GT(slowLink.Port(), 0);
  // What must run out does so at a short limit; what must end within its limit gets one that
  // holds in a sanitizer build on a loaded machine (a TLS handshake took more than 700 ms there).
  constexpr long kLimitMs = 1000;
  constexpr long kRoomyLimitMs = 4000;
  const auto always = [] { return true; };
  const auto peerHasTheRequest = [this] { return arrived_ > 0; };
  struct Case {
    const char* name;
    std::function<void(THttpRequest&)> arrange;
    std::function<bool()> from;   // the pump is held from its first turn after this holds
    std::function<bool()> until;  // and, past the limit, until this holds
    std::string outcome;          // the body taken, or the message
    long limitMs = kLimitMs;      // the limit `arrange` set
  };
  const Case cases[] = {
      {"an answer that came in time",
       [this](THttpRequest& r) {
         r.url = Url("/in-time");
         r.receiveTimeoutMs = kRoomyLimitMs;
       },
       peerHasTheRequest, [this] { return answered_.load(); }, "in time!", kRoomyLimitMs},
      {"a body the peer took as it came",
       [this](THttpRequest& r) {
         r.method = "POST";
         r.url = Url("/took");
         r.body.assign(16u << 20, 'x');
         r.sendTimeoutMs = kRoomyLimitMs;
       },
       peerHasTheRequest, always, "took " + std::to_string(16u << 20), kRoomyLimitMs},
      {"a TLS connection made over a slow link",
       [&slowLink](THttpRequest& r) {
         r.url = "https://127.0.0.1:" + std::to_string(slowLink.Port()) + "/echo";
         r.ignoreCertErrors = kCertIgnoreAll;
         r.connectTimeoutMs = kRoomyLimitMs;
       },
       always, always, "M:GET|C:|A:|T:|X:|B:", kRoomyLimitMs},
      {"an answer still trickling",
       [this](THttpRequest& r) {
         r.url = Url("/trickle");
         r.receiveTimeoutMs = kLimitMs;
       },
       peerHasTheRequest, always, "The operation timed out"},
      {"a body the peer still takes slowly",
       [&slowReader](THttpRequest& r) {
         r.method = "POST";
         r.url = slowReader.Url("/");
         r.body.assign(64u << 20, 'x');
         r.sendTimeoutMs = kLimitMs;
       },
       [&slowReader] { return slowReader.Connected(); }, always, "The operation timed out"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    arrived_ = 0;
    answered_ = false;
    THttpRequest request;
    request.processEvents = true;
    c.arrange(request);
    const PumpHeldOnce pump(c.from, c.until, std::chrono::milliseconds(c.limitMs + 200));
    std::string outcome;
    try {
      outcome = PerformHttpRequest(request).body;
    } catch (const EHttpError& e) {
      outcome = e.what();
    }
    EXPECT_TRUE(pump.Held());
    EXPECT_EQ(outcome, c.outcome);
  }
}

// Requests that nothing gives time-outs still end: the Windows HTTP defaults apply.
TEST_F(HttpRoutinesTest, RequestsWithoutTimeoutsGetTheWindowsDefaults) {
  const THttpRequest fresh;
  EXPECT_EQ(fresh.connectTimeoutMs, 60000);
  EXPECT_EQ(fresh.sendTimeoutMs, 30000);
  EXPECT_EQ(fresh.receiveTimeoutMs, 30000);

  ASSERT_EQ(R("[HTTPInit()]"), "1");
  EXPECT_EQ(set_->RequestObject()->ConnectTimeoutMs(), 60000);
  EXPECT_EQ(set_->RequestObject()->SendTimeoutMs(), 30000);
  EXPECT_EQ(set_->RequestObject()->ReceiveTimeoutMs(), 30000);

  RequestTrace trace;
  ASSERT_EQ(Open("POST", Url("/echo")), "1");
  ASSERT_EQ(Send("x"), "1");
  ASSERT_EQ(R("[HTTPIndyInit()]"), "1");
  EXPECT_EQ(R("[HTTPIndyGet(\"" + Url("/plain") + "\")]"), "caf\xC3\xA9");
  EXPECT_EQ(R("[HTTPDownloadURL(\"" + Url("/bytes") + "\"," + Quote(dir_.Path("d.bin")) + ")]"), "1");
  const std::vector<THttpRequest> requests = trace.Requests();
  ASSERT_EQ(requests.size(), 3u);
  for (const THttpRequest& request : requests) {
    SCOPED_TRACE(request.url);
    EXPECT_EQ(request.connectTimeoutMs, 60000);
    EXPECT_EQ(request.sendTimeoutMs, 30000);
    EXPECT_EQ(request.receiveTimeoutMs, 30000);
  }

  // Zero set by a script means no limit for that step, as on Windows.
  SetVar("APPVAR_Timeout_Connect", "0");
  SetVar("APPVAR_Timeout_Receive", "0");
  ASSERT_EQ(R("[HTTPInitServer()]"), "1");
  ASSERT_EQ(Open("GET", Url("/echo")), "1");
  ASSERT_EQ(Send(), "1");
  ASSERT_EQ(trace.Requests().size(), 4u);
  EXPECT_EQ(trace.Requests().back().connectTimeoutMs, 0);
  EXPECT_EQ(trace.Requests().back().sendTimeoutMs, 30000);
  EXPECT_EQ(trace.Requests().back().receiveTimeoutMs, 0);
}

// Only an HTTP token reaches the request line: anything else would let the method add
// header lines of the caller's own.
TEST_F(HttpRoutinesTest, MethodMustBeAnHttpToken) {
  ASSERT_EQ(R("[HTTPInit()]"), "1");
  const char* refused[] = {
      "GET /echo HTTP/1.1\r\nX-Test: injected\r\nX-Pad:",
      "GET\r\n",
      "GET\n",
      "",
      "GE T",
      "G\tET",
      "(GET)",
      "GET/x",
      "G\xC3\x89T",
      "GET:",
      "G\"ET",
  };
  for (const char* method : refused) {
    SCOPED_TRACE(method);
    SetVar("method", method);
    EXPECT_EQ(R("[HTTPOpen({method}," + Quote(Url("/echo")) + ",\"False\",\"\",\"\")]"),
              "The parameter is incorrect.");
    EXPECT_EQ(Send(), "The request is not open; call HTTPOpen first.");
  }
  EXPECT_EQ(requests_.load(), 0);

  // Any token is a method; the standard ones in any case go out upper-cased, as
  // XMLHttpRequest sends them.
  for (const char* method : {"PATCH", "M-SEARCH", "x!#$%&'*+-.^_`|~9", "post"})
    EXPECT_EQ(Open(method, Url("/echo")), "1") << method;
  ASSERT_EQ(Send("b"), "1");
  EXPECT_EQ(R("[HTTPResponseText()]"), "M:POST|C:|A:|T:text/plain; charset=UTF-8|X:|B:b");
  ASSERT_EQ(Open("Patch", Url("/echo")), "1");
  ASSERT_EQ(Send(), "1");
  EXPECT_EQ(R("[HTTPStatus()]"), "400");  // sent as given: the peer knows no "Patch"
}

// The response text is decoded by a byte-order mark first, then by the declared charset.
TEST_F(HttpRoutinesTest, ResponseTextFollowsTheByteOrderMarkThenTheCharset) {
  struct Case {
    const char* type;
    const char* hex;
    const char* text;
  };
  const Case cases[] = {
      {"text/plain; charset=windows-1251", "CFF0E8E2E5F2", "\u041f\u0440\u0438\u0432\u0435\u0442"},
      {"text/plain; charset=iso-8859-15", "A4", "\u20ac"},
      {"text/plain; charset=ISO-8859-1", "A480", "\u00a4\u20ac"},  // read as windows-1252
      {"text/plain; charset=utf-16le", "6800E9006C006C006F00", "h\u00e9llo"},
      {"text/plain; charset=UTF-16BE", "006800E9", "h\u00e9"},
      {"text/plain; charset=utf-16", "6800E900", "h\u00e9"},  // little-endian, as browsers read it
      {"text/plain; charset=koi8-r", "F0D2C9D7C5D4", "\u041f\u0440\u0438\u0432\u0435\u0442"},
      {"text/plain; charset=shift_jis", "82A082A2", "\u3042\u3044"},
      {"text/xml; charset=\"windows-1251\"; format=flowed", "CF", "\u041f"},
      {"text/plain;charset=windows-1251", "CF", "\u041f"},
      // The byte-order mark wins over the declared charset.
      {"text/plain; charset=windows-1251", "EFBBBF636166C3A9", "caf\u00e9"},
      {"text/plain; charset=iso-8859-1", "FFFE6800E900", "h\u00e9"},
      {"text/plain; charset=koi8-r", "FEFF006800E9", "h\u00e9"},
      {"text/plain", "FFFE6800E900", "h\u00e9"},
      // Unknown or undecodable: valid UTF-8 as it is, else windows-1252.
      {"text/plain; charset=x-unknown", "636166C3A9", "caf\u00e9"},
      {"text/plain; charset=x-unknown", "636166E9", "caf\u00e9"},
      {"text/plain; charset=utf-8//TRANSLIT", "636166E9", "caf\u00e9"},
      {"text/plain; charset=shift_jis", "6182", "a\u201a"},  // a lead byte without its trail
      {"text/plain; charset=utf-8", "636166E9", "caf\u00e9"},
      {"text/plain", "636166E9", "caf\u00e9"},
  };
  ASSERT_EQ(R("[HTTPInit()]"), "1");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.hex);
    std::string type;  // escaped whole, as the peer splits its query at ";" and "="
    for (const char* p = c.type; *p; ++p) {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(*p));
      type += escaped;
    }
    ASSERT_EQ(Open("GET", Url("/text?hex=" + std::string(c.hex) + "&type=" + type)), "1");
    ASSERT_EQ(Send(), "1");
    EXPECT_EQ(R("[HTTPGetResponseHeader(\"Content-Type\")]"), c.type);
    EXPECT_EQ(R("[HTTPResponseText()]"), c.text);
  }
}

// --- TLS

TEST_F(HttpRoutinesTest, CertificatesAreVerifiedUnlessTheOptionIgnoresExactlyThoseErrors) {
  StartTlsPeer();
  ASSERT_EQ(R("[HTTPInitServer()]"), "1");
  ASSERT_EQ(Open("GET", TlsUrl("/echo")), "1");
  const std::string refused = Send();
  EXPECT_NE(refused.find("self-signed certificate"), std::string::npos) << refused;
  EXPECT_THROW(R("[HTTPStatus()]"), std::exception);

  struct Case {
    const char* flags;
    const char* failure;  // nullptr: passes
  } cases[] = {
      {"$0100", "no alternative certificate subject name matches"},  // the name still differs
      {"$1000", "self-signed certificate"},  // the issuer is still unknown
      {"$2200", "self-signed certificate"},  // dates and usage are not the problem
      {"$1100", nullptr},
      {"$3300", nullptr},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(R(std::string("[HTTPSetOption(\"2\",\"") + c.flags + "\")]"), "1");
    ASSERT_EQ(Open("GET", TlsUrl("/echo")), "1");
    const std::string result = Send();
    if (c.failure == nullptr) {
      EXPECT_EQ(result, "1") << c.flags;
      EXPECT_EQ(R("[HTTPResponseText()]"), "M:GET|C:|A:|T:|X:|B:");
    } else {
      EXPECT_NE(result.find(c.failure), std::string::npos) << c.flags << ": " << result;
    }
  }

  // A plain request object never ignores anything.
  ASSERT_EQ(R("[HTTPInit()]"), "1");
  ASSERT_EQ(Open("GET", TlsUrl("/echo")), "1");
  EXPECT_NE(Send(), "1");
  // Nor does the form-posting client.
  ASSERT_EQ(R("[HTTPIndyInit()]"), "1");
  EXPECT_NE(R("[HTTPIndyGet(\"" + TlsUrl("/echo") + "\")]").find("certificate"), std::string::npos);
}


// --- The size of an answer

// A large answer is held once by the texts a script makes of it: the request object's
// bytes, the text and the bytes read as text (the same characters for an answer in ASCII)
// share one text, and closing the request lets the answer go from the server object, which
// stays for cookies and options.
TEST_F(HttpRoutinesTest, ALargeAnswerIsHeldOnceByTheTextsMadeOfIt) {
  ASSERT_EQ(R("[HTTPInitServer()]"), "1");
  ASSERT_EQ(Open("GET", Url("/large")), "1");
  ASSERT_EQ(Send(), "1");
  EXPECT_EQ(R("[SetVar(\"answer\",[HTTPResponseText()])][SetVar(\"answerBytes\",[HTTPResponseBody()])]"), "");
  TParserObj& parser = engine_->Parser();
  ASSERT_GT(parser.VariableText("answer").size(), 1u << 20);
  EXPECT_EQ(parser.VariableText("answer").data(), parser.VariableText("answerBytes").data());
  EXPECT_EQ(R("[HTTPClose()]"), "");
  ASSERT_NE(set_->ServerObject(), nullptr);
  try {
    (void)set_->ServerObject()->Status();
    ADD_FAILURE() << "the closed request's answer is still held";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "The data necessary to complete this operation is not yet available.");
  }
  EXPECT_EQ(parser.GetVariable("answer").substr(0, 8), "<a>QUJDR");
  EXPECT_EQ(parser.GetVariable("answer"), parser.GetVariable("answerBytes"));
  // A plain request object in its place puts the server object's answer out of reach too.
  ASSERT_EQ(R("[HTTPInitServer()]"), "1");
  ASSERT_EQ(Open("GET", Url("/large")), "1");
  ASSERT_EQ(Send(), "1");
  ASSERT_EQ(R("[HTTPInit()]"), "1");
  ASSERT_NE(set_->ServerObject(), nullptr);
  EXPECT_THROW((void)set_->ServerObject()->Status(), platform::Exception);
}

// Every family of requests ends once the answer passes APPVAR_MaxAnswerSize, as soon as it
// does (the endless peer has sent little more than the limit), and whether the body's
// length was announced or not; an answer of exactly the limit passes.
TEST_F(HttpRoutinesTest, AnswersLargerThanTheLimitEndTheirRequest) {
  constexpr std::int64_t kLimit = 1 << 20;
  SetVar("APPVAR_MaxAnswerSize", std::to_string(kLimit));
  const std::string tooLarge = AnswerTooLargeMessage(kLimit, "APPVAR_MaxAnswerSize");
  EXPECT_EQ(tooLarge,
            "The answer is larger than the limit of 1048576 bytes (APPVAR_MaxAnswerSize); the "
            "request was ended. If the service's answers are meant to be this large, raise the "
            "setting APPVAR_MaxAnswerSize; otherwise the service sends more than it should.");
  const std::string target = dir_.Path("answer.bin");
  dir_.Write("answer.bin", "before");
  ASSERT_EQ(R("[HTTPInitServer()]"), "1");
  ASSERT_EQ(R("[HTTPIndyInit()]"), "1");
  // Each family's call for a URL: the size of the answer it took, or its message.
  using Family = std::function<std::string(const std::string& url)>;
  const std::pair<const char*, Family> families[] = {
      {"request object",
       [&](const std::string& url) {
         EXPECT_EQ(Open("GET", url), "1");
         const std::string sent = Send();
         return sent == "1" ? std::to_string(R("[HTTPResponseBody()]").size()) : sent;
       }},
      {"form client",
       [&](const std::string& url) {
         const std::string answer = R("[HTTPIndyGet(" + Quote(url) + ")]");
         return answer.find_first_not_of('y') == std::string::npos ? std::to_string(answer.size()) : answer;
       }},
      {"download",
       [&](const std::string& url) {
         const std::string done = R("[HTTPDownloadURL(" + Quote(url) + "," + Quote(target) + ")]");
         return done == "1" ? std::to_string(platform::ReadFileBytes(target).size()) : done;
       }},
  };
  const std::string limit = std::to_string(kLimit);
  const std::string over = std::to_string(kLimit + 1);
  struct Case {
    std::string path;
    std::string result;  // the size taken, or the message
  };
  const Case cases[] = {
      {"/sized?n=" + limit, limit},
      {"/sized?chunked=1&n=" + limit, limit},
      {"/sized?n=" + over, tooLarge},
      {"/sized?chunked=1&n=" + over, tooLarge},
      {"/announced?n=" + over, tooLarge},  // refused before the body comes
      {"/endless", tooLarge},
  };
  for (const auto& [name, request] : families) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(name) + " " + c.path);
      const std::int64_t sentBefore = endless_.Sent();
      EXPECT_EQ(request(Url(c.path)), c.result);
      // Ended once the limit was passed: far less than the peer's cap went out.
      if (c.path == "/endless") {
        EXPECT_LT(endless_.Sent() - sentBefore, 16 << 20);
      }
    }
  }
  // The downloads that were too large left the file as the last one that passed wrote it.
  EXPECT_EQ(platform::ReadFileBytes(target).size(), static_cast<std::size_t>(kLimit));
}

// The limit comes from the run variable when the request goes out: empty is the default,
// 0 no limit, and text that is no number fails the request with its conversion message.
TEST_F(HttpRoutinesTest, TheAnswerLimitComesFromTheRunVariable) {
  RequestTrace trace;
  ASSERT_EQ(R("[HTTPInit()]"), "1");
  ASSERT_EQ(R("[HTTPIndyInit()]"), "1");
  const auto sendAll = [&] {
    EXPECT_EQ(Open("GET", Url("/echo")), "1");
    EXPECT_EQ(Send(), "1");
    EXPECT_EQ(R("[HTTPIndyGet(" + Quote(Url("/plain")) + ")]"), "caf\xC3\xA9");
    EXPECT_EQ(R("[HTTPDownloadURL(" + Quote(Url("/bytes")) + "," + Quote(dir_.Path("d.bin")) + ")]"), "1");
  };
  struct Case {
    const char* value;
    std::int64_t bytes;
  };
  for (const Case& c : {Case{"", kDefaultMaxAnswerBytes}, Case{"0", 0}, Case{"$100000", 1 << 20}}) {
    SCOPED_TRACE(c.value);
    SetVar("APPVAR_MaxAnswerSize", c.value);
    const std::size_t before = trace.Requests().size();
    sendAll();
    const std::vector<THttpRequest> requests = trace.Requests();
    ASSERT_EQ(requests.size(), before + 3);
    for (std::size_t i = before; i < requests.size(); ++i) {
      EXPECT_EQ(requests[i].maxAnswerBytes, c.bytes);
      EXPECT_EQ(requests[i].maxAnswerSetting, "APPVAR_MaxAnswerSize");
      EXPECT_TRUE(requests[i].processEvents);
    }
  }
  EXPECT_EQ(kDefaultMaxAnswerBytes, 64 << 20);

  SetVar("APPVAR_MaxAnswerSize", "lots");
  EXPECT_EQ(Open("GET", Url("/echo")), "1");
  EXPECT_EQ(Send(), "'lots' is not a valid integer value");
  const std::size_t before = trace.Requests().size();
  EXPECT_EQ(R("[HTTPIndyGet(" + Quote(Url("/plain")) + ")]"), "'lots' is not a valid integer value");
  EXPECT_EQ(trace.Requests().size(), before);  // nothing went out

  // Without a limit the whole endless answer (to the peer's own cap) is taken.
  SetVar("APPVAR_MaxAnswerSize", "0");
  EXPECT_EQ(Open("GET", Url("/endless")), "1");
  EXPECT_EQ(Send(), "1");
  EXPECT_EQ(set_->RequestObject()->ResponseBody().size(), static_cast<std::size_t>(32 << 20));
}

// --- Waiting in the caller's thread

// While a request that processes events waits, the event pump runs (also once before it goes
// out); cancelling from the pump ends the waiting request at once and every request after it
// until the cancel is lifted.
TEST_F(HttpRoutinesTest, AWaitingRequestRunsTheEventPumpAndCanBeCancelledFromIt) {
  std::atomic<int> pumped{0};
  std::function<void()> onPump;
  platform::SetEventPump([&] {
    ++pumped;
    if (onPump) onPump();
  });
  struct PumpReset {
    ~PumpReset() {
      platform::SetEventPump(nullptr);
      SetHttpRequestsCancelled(false);
    }
  } reset;

  THttpRequest quick;
  quick.url = Url("/echo");
  quick.processEvents = true;
  EXPECT_EQ(PerformHttpRequest(quick).status, 200);
  EXPECT_GE(pumped, 1);
  // A request that does not ask for it leaves the pump alone.
  pumped = 0;
  quick.processEvents = false;
  EXPECT_EQ(PerformHttpRequest(quick).status, 200);
  EXPECT_EQ(pumped, 0);

  // The slow answer comes once the pump has run 20 times.
  THttpRequest slow;
  slow.url = Url("/slow");
  slow.processEvents = true;
  onPump = [&] {
    if (pumped == 20) control_.Release();
  };
  EXPECT_EQ(PerformHttpRequest(slow).body, "late");
  EXPECT_GE(pumped, 20);

  // The pump cancels a request that waits for a silent peer.
  SilentPeer silent;
  ASSERT_GT(silent.Port(), 0);
  THttpRequest stalled;
  stalled.url = silent.Url("/");
  stalled.processEvents = true;
  pumped = 0;
  onPump = [&] {
    if (pumped == 5) SetHttpRequestsCancelled(true);
  };
  const auto message = [](const THttpRequest& request) {
    try {
      PerformHttpRequest(request);
      return std::string("(answered)");
    } catch (const EHttpError& e) {
      return std::string(e.what());
    }
  };
  EXPECT_EQ(message(stalled), kHttpCancelledMessage);
  onPump = nullptr;
  THttpRequest counted;
  counted.url = Url("/counted");
  EXPECT_EQ(message(counted), kHttpCancelledMessage);
  EXPECT_EQ(counted_, 0);  // it never went out
  SetHttpRequestsCancelled(false);
  EXPECT_EQ(message(counted), "(answered)");
  EXPECT_EQ(counted_, 1);
}

// --- Form-posting client

TEST_F(HttpRoutinesTest, FormClientNeedsInit) {
  EXPECT_EQ(R("[HTTPIndyGet(\"" + Url("/echo") + "\")]"), "HTTPIndyGet only valid after HTTPIndyInit");
  EXPECT_EQ(R("[HTTPIndyPost(\"" + Url("/echo") + "\",\"x\")]"), "HTTPIndyPost only valid after HTTPIndyInit");
  EXPECT_EQ(R("[HTTPIndyBasicAuthentication(\"u\",\"p\")]"),
            "HTTPIndyBasicAuthentication only valid after HTTPIndyInit");
  EXPECT_EQ(Err("[HTTPIndyResponseCode()]"), "HTTPIndyResponseCode only valid after HTTPIndyInit");
  EXPECT_EQ(Err("[HTTPIndyResponseText()]"), "HTTPIndyResponseText only valid after HTTPIndyInit");
  ASSERT_EQ(R("[HTTPIndyInit()]"), "1");
  EXPECT_EQ(R("[HTTPIndyPostMultiPart(\"" + Url("/form") + "\")]"),
            "HTTPIndyPostMultiPart only valid after MultiPartInit");
  EXPECT_EQ(R("[HTTPIndyClose()]"), "");
  EXPECT_EQ(R("[HTTPIndyGet(\"" + Url("/echo") + "\")]"), "HTTPIndyGet only valid after HTTPIndyInit");
}

TEST_F(HttpRoutinesTest, FormClientGetPostAndStatus) {
  ASSERT_EQ(R("[HTTPIndyInit()]"), "1");
  EXPECT_EQ(R("[HTTPIndyGet(\"" + Url("/plain") + "\")]"), "caf\xC3\xA9");
  EXPECT_EQ(R("[HTTPIndyResponseCode()]"), "200");
  EXPECT_EQ(R("[HTTPIndyResponseText()]"), "HTTP/1.1 200 OK");
  EXPECT_EQ(R("[HTTPIndyGet(\"" + Url("/utf8") + "\")]"), "caf\xC3\xA9");  // by its charset

  // The body goes out in the ANSI code page and the answer is read back from it.
  EXPECT_EQ(R("[HTTPIndyPost(\"" + Url("/ansi") + "\",\"caf\xC3\xA9\")]"), "4:caf\xC3\xA9");

  EXPECT_EQ(R("[HTTPIndyGet(\"" + Url("/missing") + "\")]"), "HTTP/1.1 404 Not Found");
  EXPECT_EQ(R("[HTTPIndyResponseCode()]"), "404");
}

TEST_F(HttpRoutinesTest, FormClientBasicAuthentication) {
  ASSERT_EQ(R("[HTTPIndyInit()]"), "1");
  EXPECT_EQ(R("[HTTPIndyGet(\"" + Url("/auth") + "\")]"), "HTTP/1.1 401 Unauthorized");
  EXPECT_EQ(R("[HTTPIndyResponseCode()]"), "401");
  ASSERT_EQ(R("[HTTPIndyBasicAuthentication(\"agent\",\"s3cret\")]"), "1");
  EXPECT_EQ(R("[HTTPIndyGet(\"" + Url("/auth") + "\")]"), "welcome agent");
  EXPECT_EQ(R("[HTTPIndyResponseCode()]"), "200");
  // A new client forgets the credentials.
  ASSERT_EQ(R("[HTTPIndyInit()]"), "1");
  EXPECT_EQ(R("[HTTPIndyGet(\"" + Url("/auth") + "\")]"), "HTTP/1.1 401 Unauthorized");
}

TEST_F(HttpRoutinesTest, MultipartBodies) {
  const std::string file = dir_.Write("note.txt", "file text");
  EXPECT_EQ(R("[MultiPartAddFormField(\"a\",\"b\")]"), "MultiPartAddFormField only valid after MultiPartInit");
  EXPECT_EQ(R("[MultiPartAddFile(\"f\"," + Quote(file) + ",\"text/plain\")]"),
            "MultiPartAddFile only valid after MultiPartInit");
  const std::string missing = dir_.Path("absent.txt");
  EXPECT_EQ(Err("[MultiPartAddFile(\"f\"," + Quote(missing) + ",\"text/plain\")]"),
            "File attachment not found. \r\n" + missing);

  ASSERT_EQ(R("[HTTPIndyInit()]"), "1");
  ASSERT_EQ(R("[MultiPartInit()]"), "1");
  ASSERT_EQ(R("[MultiPartAddFormField(\"policy\",\"P-17\")]"), "1");
  ASSERT_EQ(R("[MultiPartAddFile(\"upload\"," + Quote(file) + ",\"text/csv\")]"), "1");
  const std::string expected = "policy=P-17||;upload=file text|note.txt|text/csv;";
  const std::string post = "[HTTPIndyPostMultiPart(\"" + Url("/form") + "\")]";
  EXPECT_EQ(R(post), expected);
  EXPECT_EQ(R(post), expected);  // the form stays and can be posted again
  EXPECT_EQ(R("[HTTPIndyResponseCode()]"), "200");
}

// --- Downloads

TEST_F(HttpRoutinesTest, DownloadWritesTheFileOnlyOnSuccess) {
  const std::string target = dir_.Path("down.bin");
  EXPECT_EQ(R("[HTTPDownloadURL(\"" + Url("/bytes") + "\"," + Quote(target) + ")]"), "1");
  EXPECT_EQ(platform::ReadFileBytes(target), std::string("\x00\xC8\x41", 3));

  const std::string result = R("[HTTPDownloadURL(\"" + Url("/missing") + "\"," + Quote(target) + ")]");
  EXPECT_EQ(result, "Error downloading URL: " + Url("/missing") + "\r\nHTTP/1.1 404 Not Found");
  EXPECT_EQ(platform::ReadFileBytes(target), std::string("\x00\xC8\x41", 3));
  EXPECT_NE(R("[HTTPDownloadURL(\"http://127.0.0.1:1/\"," + Quote(target) + ")]"), "1");
}

}  // namespace
}  // namespace zuv

#else  // built without cpp-httplib

TEST(HttpRoutinesTest, NeedsTheLocalTestPeers) {
  GTEST_SKIP() << "built without cpp-httplib: the HTTP routine tests need its OpenSSL build";
}

#endif
