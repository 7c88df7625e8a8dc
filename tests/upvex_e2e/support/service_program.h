// The built sample carrier service program as a child process: started with its arguments,
// in a folder and with an environment of the test's choosing; what it prints is read from one
// pipe. Also the signed requests that it takes.
#pragma once

#include <httplib.h>
#include <sys/types.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

#ifdef ZUV_CARRIER_SERVICE
// The carrier_service program of this build.
inline std::string ServiceProgram() { return ZUV_CARRIER_SERVICE; }
#endif

class ServiceRun {
 public:
  struct Start {
    std::string folder;                                            // empty: the test's own
    std::vector<std::pair<std::string, std::string>> environment;  // name, value changed
  };

  ServiceRun(const std::string& program, const std::vector<std::string>& arguments, const Start& start = {});
  ~ServiceRun();  // ends the program (SIGTERM) when it still runs
  ServiceRun(const ServiceRun&) = delete;
  ServiceRun& operator=(const ServiceRun&) = delete;

  // The waits below end as soon as what they wait for comes; their default limits, long
  // enough for a loaded machine running a sanitizer build, hold up only a test that fails.

  // The exit code once the program has ended within the time; -1 while it still runs.
  int ExitCode(std::chrono::milliseconds limit);
  // Asks the program to end (SIGTERM) and waits for it: the exit code, -1 when it went on.
  int Stop(std::chrono::milliseconds limit = std::chrono::minutes(1));
  // What it printed so far, waiting up to the limit for a line that holds `part`.
  std::string OutputWith(const std::string& part, std::chrono::milliseconds limit = std::chrono::minutes(1));
  // The port of its first line, "... listening on http://127.0.0.1:<port>"; 0 when none came.
  int Port();

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  int exitCode_ = -1;
  std::string output_;
};

// POSTs the body to the service on 127.0.0.1:port, signed with the key as Upvex signs it.
httplib::Result PostSigned(int port, const std::string& path, const std::string& body, const std::string& key);

// The address of the quote's page that an answer names (com.samplemutual_QuoteURL); empty
// when it names none.
std::string QuotePageUrl(const std::string& answer);

// A quote request of the sample carrier with one vehicle, for the insured given and town.
std::string SampleQuoteRequest(const std::string& givenName, const std::string& city,
                               const std::string& password = "Sample-Pw-42");

}  // namespace e2e
