/*
 * Starts a program with posix_spawn, with its standard output and standard error both duplicated
 * onto the write end of one pipe, optionally in another folder and with a changed environment. The
 * parent keeps the read end. OutputWith polls that pipe and accumulates into output_, which Port
 * parses. ExitCode polls waitpid and caches the code; Stop and the destructor consult the cache,
 * so a reaped child is not signalled or waited for again. The rest signs a POST with the
 * request-signature code, pulls the quote page address from an answer, and builds a sample quote
 * request.
 */
#include "support/service_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <stdexcept>
#include <thread>

#include "request_signature.h"

extern char** environ;

namespace e2e {

namespace {

// This process's environment with the changes.
std::vector<std::string> ChangedEnvironment(const std::vector<std::pair<std::string, std::string>>& changes) {
  // Keyed by name, a change replaces the inherited value; entries without '=' are dropped, and the
  // result comes out sorted by name.
  std::map<std::string, std::string> values;
  for (char** entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    const std::size_t equals = text.find('=');
    if (equals != std::string::npos) values[text.substr(0, equals)] = text.substr(equals + 1);
  }
  for (const auto& [name, value] : changes) values[name] = value;
  std::vector<std::string> texts;
  for (const auto& [name, value] : values) texts.push_back(name + "=" + value);
  return texts;
}

// The pointers point into the strings' own buffers, so they hold only while `texts` lives
// unchanged. The trailing null ends the list, as posix_spawn requires.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

ServiceRun::ServiceRun(const std::string& program, const std::vector<std::string>& arguments, const Start& start) {
  int fds[2];
  // Both ends are close-on-exec, so the child keeps neither original; dup2 onto 1 and 2 clears
  // that flag on the copies only.
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  if (!start.folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, start.folder.c_str());
  std::vector<std::string> texts{program};
  texts.insert(texts.end(), arguments.begin(), arguments.end());
  std::vector<std::string> environment = ChangedEnvironment(start.environment);
  const std::vector<char*> argv = Pointers(texts);
  const std::vector<char*> envp = Pointers(environment);
  // posix_spawn does not search PATH, so `program` must be a path; it also becomes argv[0].
  const int failed = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent drops its write end; otherwise reads would never see end of file after the child
  // exits.
  close(fds[1]);
  out_ = fds[0];
  if (failed != 0) throw std::runtime_error("cannot start " + program);
}

ServiceRun::~ServiceRun() {
  // Only a child whose exit has not been seen is signalled, and waitpid then blocks until it ends.
  if (pid_ > 0 && exitCode_ < 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  close(out_);
}

int ServiceRun::ExitCode(std::chrono::milliseconds limit) {
  // Polls every 10 ms and checks the status at least once, even with a zero limit. An exit with 3
  // gives 3, and a death by SIGTERM (15) gives 143.
  for (auto end = std::chrono::steady_clock::now() + limit; exitCode_ < 0;) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    if (std::chrono::steady_clock::now() > end) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return exitCode_;
}

int ServiceRun::Stop(std::chrono::milliseconds limit) {
  // The signal is sent only while no exit has been seen.
  if (exitCode_ < 0) kill(pid_, SIGTERM);
  return ExitCode(limit);
}

std::string ServiceRun::OutputWith(const std::string& part, std::chrono::milliseconds limit) {
  for (auto end = std::chrono::steady_clock::now() + limit;
       output_.find(part) == std::string::npos && std::chrono::steady_clock::now() < end;) {
    pollfd ready{out_, POLLIN, 0};
    // A poll timeout goes round again, and the loop condition rechecks the deadline.
    if (poll(&ready, 1, 50) <= 0) continue;
    char buffer[1024];
    const ssize_t n = read(out_, buffer, sizeof buffer);
    // End of file (the child closed its outputs) or a read error ends the wait early.
    if (n <= 0) break;
    output_.append(buffer, static_cast<std::size_t>(n));
  }
  return output_;
}

int ServiceRun::Port() {
  const std::string text = OutputWith("listening on http://127.0.0.1:");
  const std::size_t at = text.find("127.0.0.1:");
  return at == std::string::npos ? 0 : std::atoi(text.c_str() + at + 10);
}

httplib::Result PostSigned(int port, const std::string& path, const std::string& body, const std::string& key) {
  // The signed fields are the method, host with port, path, current UTC time, body, and an empty
  // last field. The Date header carries the same time text that was signed, and the Authorization
  // header is the scheme followed by the signature.
  sample::TSignedRequest request{"POST", "127.0.0.1:" + std::to_string(port), path,
                                 sample::IsoUtc(std::chrono::system_clock::now()), body, ""};
  httplib::Client client("127.0.0.1", port);
  return client.Post(
      path.c_str(),
      {{sample::kDateHeader, request.date},
       {sample::kAuthorizationHeader, std::string(sample::kSignatureScheme) + sample::SignatureFor(request, key)}},
      body, "text/xml");
}

std::string QuotePageUrl(const std::string& answer) {
  const std::string start = "<com.samplemutual_QuoteURL>";
  const std::size_t at = answer.find(start);
  if (at == std::string::npos) return {};
  // The value runs up to the next '<', which is the closing tag; entities are left as they are.
  const std::size_t end = answer.find('<', at + start.size());
  return end == std::string::npos ? std::string() : answer.substr(at + start.size(), end - at - start.size());
}

std::string SampleQuoteRequest(const std::string& givenName, const std::string& city, const std::string& password) {
  return "<ACORD><SignonRq><SignonPswd><CustId><CustLoginId>A1</CustLoginId></CustId><CustPswd><Pswd>" + password +
         "</Pswd></CustPswd></SignonPswd></SignonRq><InsuranceSvcRq><PersAutoPolicyQuoteInqRq>"
         "<InsuredOrPrincipal><GeneralPartyInfo><NameInfo><PersonName><GivenName>" + givenName +
         "</GivenName><Surname>Rivera</Surname></PersonName></NameInfo><Addr><City>" + city +
         "</City><StateProvCd>OR</StateProvCd></Addr></GeneralPartyInfo></InsuredOrPrincipal>"
         "<PersAutoLineBusiness><PersVeh id=\"V1\"><Manufacturer>Subaru</Manufacturer><Model>Outback</Model>"
         "<ModelYear>2019</ModelYear></PersVeh></PersAutoLineBusiness></PersAutoPolicyQuoteInqRq></InsuranceSvcRq>"
         "</ACORD>";
}

}  // namespace e2e
