// carrier_service: runs the sample carrier service until it is interrupted. The options are
// explained by its usage text (kUsage, printed by --help). Secrets are never taken on the
// command line, where every local user can read them.
#include <malloc.h>
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

#include "carrier_service.h"
#include "rater_settings.h"

namespace {

// Printed for --help and after every command-line error; it states the defaults and exit codes
// that Parse and main put in force.
constexpr const char* kUsage =
    "usage: carrier_service [options] (--rater-folder DIR | --key-file FILE)\n"
    "Runs the sample carrier service on 127.0.0.1 until Ctrl+C, SIGTERM or SIGHUP. Relative paths are\n"
    "taken against the current folder; secrets only from files, never from the command line.\n"
    "\n"
    "  --rater-folder DIR             take the signing key and passwords from DIR's settings (read only)\n"
    "  --key-file FILE                the request-signing key, 32 lower-case hex characters on FILE's first line\n"
    "  --agency-password-file FILE    quote requests' password (default: the rater folder's, else \"Sample-Pw-42\")\n"
    "  --activity-password-file FILE  activity reports' password (default: the rater folder's, else any)\n"
    "  --activity-log FILE            append a line for each activity report to FILE\n"
    "  --port N                       listen on 127.0.0.1:N, 0 for a free one (default 18471; printed first)\n"
    "  --read-timeout SECONDS         answer 400 to a request not whole SECONDS after its first byte (default 10)\n"
    "  --garbage                      answer signed requests with a broken gateway's HTML page, to test clients\n"
    "  --quiet                        print no line for each request served\n"
    "  --help, -h                     print this text and end\n"
    "\n"
    "Exit code 0 when stopped, 1 when the service cannot start (a port in use, no key), 2 for a wrong\n"
    "command line. Upvex finds the service through the settings ServiceHost (carriers SAMPLE and\n"
    "FLKSERVICES) and ActivityURI (Quorin); as shipped they name 127.0.0.1:18471.\n";

// Empty path strings mean the option was not given; main reads the secrets from the named files
// only after parsing is done.
struct TCommandLine {
  int port = sample::kDefaultServicePort;
  // kRequestReadTimeout's count taken as seconds, since main turns this value back into
  // std::chrono::seconds.
  int readTimeoutSeconds = static_cast<int>(sample::kRequestReadTimeout.count());
  std::string raterFolder;
  std::string keyFile;
  std::string agencyPasswordFile;
  std::string activityPasswordFile;
  std::string activityLog;
  bool garbage = false;
  bool quiet = false;
};

// Prints the problem and the usage to standard error and exits with code 2. It never returns, so
// callers need no value after it.
[[noreturn]] void Usage(const std::string& problem) {
  std::cerr << "carrier_service: " << problem << "\n" << kUsage;
  std::exit(2);
}

// A number from `low` to `high`, else the usage with what the option takes.
int Number(const std::string& option, const std::string& text, int low, int high) {
  // stoi throws on text with no leading number or one beyond int's range; both fall through to the
  // usage, like a number out of range.
  try {
    std::size_t used = 0;
    const int number = std::stoi(text, &used);
    // used must cover the whole text, so "80x" is refused although stoi reads 80 from it. "-1" for
    // --port passes stoi but fails the range 0 to 65535.
    if (used == text.size() && number >= low && number <= high) return number;
  } catch (const std::exception&) {
  }
  Usage(option + " takes a number from " + std::to_string(low) + " to " + std::to_string(high) + ", not " + text);
}

// A path against the current folder, so that it means the same to every part that opens it.
std::string FromCurrentFolder(const std::string& path) {
  // An empty path stays empty, so an option left unset is still seen as unset.
  if (path.empty()) return path;
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  // When the absolute path cannot be formed, the path is kept as given rather than refused.
  return error ? path : absolute.string();
}

TCommandLine Parse(int argc, char** argv) {
  TCommandLine line;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the next argument as this option's value and moves i past it, so the loop does not
    // read it as an option. An option with no value ends in the usage.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Usage(arg + " needs a value");
      return argv[++i];
    };
    // Help ends at once with code 0, even after other options and before the check that a key
    // source was given.
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      std::exit(0);
    } else if (arg == "--port") {
      line.port = Number(arg, value(), 0, 65535);
    } else if (arg == "--read-timeout") {
      line.readTimeoutSeconds = Number(arg, value(), 1, 3600);
    } else if (arg == "--rater-folder") {
      line.raterFolder = FromCurrentFolder(value());
    } else if (arg == "--key" || arg == "--agency-password" || arg == "--activity-password") {
      // A secret given directly as an option is refused with code 2, and the message points to the
      // matching file option.
      Usage(arg + " is no longer taken: a secret on the command line can be read by every local user; "
            "give " + arg + "-file FILE or --rater-folder DIR");
    } else if (arg == "--key-file") {
      line.keyFile = FromCurrentFolder(value());
    } else if (arg == "--agency-password-file") {
      line.agencyPasswordFile = FromCurrentFolder(value());
    } else if (arg == "--activity-password-file") {
      line.activityPasswordFile = FromCurrentFolder(value());
    } else if (arg == "--activity-log") {
      line.activityLog = FromCurrentFolder(value());
    } else if (arg == "--garbage") {
      line.garbage = true;
    } else if (arg == "--quiet") {
      line.quiet = true;
    } else {
      // Any other argument, a stray value included, ends the program with code 2.
      Usage("unknown option " + arg);
    }
  }
  // One source of the signing key is required; when both are given, main uses --key-file.
  if (line.keyFile.empty() && line.raterFolder.empty()) Usage("give --rater-folder or --key-file");
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  // Many workers, each with a heap of its own, would each keep the peak of the largest
  // request it served; two shared heaps keep the service's size near what it holds.
  mallopt(M_ARENA_MAX, 2);
  // Parsing may exit with code 0 or 2, before any secret is read.
  TCommandLine line = Parse(argc, argv);
  sample::TCarrierServiceOptions options;
  const bool inRaterFolder = !line.raterFolder.empty();
  try {
    // A failure to read any of the three secrets ends the program with code 1, before the service
    // opens its socket.
    options.signingKey = !line.keyFile.empty() ? sample::ReadSecretFile(line.keyFile)
                                               : sample::ReadRaterSigningKey(line.raterFolder);
    // The agency password keeps the value TCarrierServiceOptions starts with, unless a file is
    // given or the rater folder holds a non-empty one.
    if (!line.agencyPasswordFile.empty())
      options.agencyPassword = sample::ReadSecretFile(line.agencyPasswordFile);
    else if (inRaterFolder)
      if (std::string password = sample::ReadRaterAgencyPassword(line.raterFolder); !password.empty())
        options.agencyPassword = std::move(password);
    // With neither a file nor a rater folder, the activity password is left empty.
    options.activityPassword = !line.activityPasswordFile.empty()
                                   ? sample::ReadSecretFile(line.activityPasswordFile)
                               : inRaterFolder ? sample::ReadRaterActivityPassword(line.raterFolder)
                                               : std::string();
  } catch (const std::exception& e) {
    std::cerr << "carrier_service: " << e.what() << "\n";
    return 1;
  }
  options.activityLogFile = line.activityLog;
  options.requestReadTimeout = std::chrono::seconds(line.readTimeoutSeconds);
  options.answerGarbage = line.garbage;
  // std::endl flushes, so each request's line appears at once even when output goes to a pipe.
  if (!line.quiet)
    options.onRequest = [](const std::string& request) { std::cout << request << std::endl; };

  // The signals are taken by sigwait below, also in the server's threads.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGHUP);
  // Threads inherit the signal mask, so blocking these signals before the service starts its
  // threads leaves them all to the sigwait below.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  try {
    sample::TCarrierService service(std::move(options));
    // Start returns the port actually bound, which differs from the one given when that is 0.
    const int port = service.Start(line.port);
    std::cout << "Sample carrier service listening on http://127.0.0.1:" << port
              << (line.garbage ? " (answering garbage)" : "") << std::endl;
    int signal = 0;
    // Blocks until SIGINT, SIGTERM or SIGHUP arrives; which of them came is not used.
    sigwait(&stopSignals, &signal);
    // An exception from creating, starting or stopping the service gives exit code 1.
    service.Stop();
    std::cout << "Sample carrier service stopped." << std::endl;
  } catch (const std::exception& e) {
    std::cerr << "carrier_service: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
