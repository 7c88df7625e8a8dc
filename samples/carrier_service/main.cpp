// carrier_service: runs the sample carrier service until it is interrupted.
//
//   carrier_service [--port N] (--rater-folder DIR | --key KEY) [options]
//
// --port N              port on 127.0.0.1; 0 picks a free one (default 18471). The port is
//                       printed on the first line: "Sample carrier service listening on ...".
// --rater-folder DIR    read the request-signing key (and the activity password) from the
//                       settings of an installed rater folder
// --key KEY             the request-signing key itself (32 lower-case hexadecimal characters)
// --agency-password P   the sign-on password quote requests must carry (default "sample")
// --activity-password P the activity reports' sign-on password (default: the rater folder's)
// --activity-log FILE   append one line per activity report to FILE
// --garbage             answer signed requests with a gateway's error page instead
// --quiet               do not print a line per request
#include <openssl/crypto.h>
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <optional>
#include <string>

#include "carrier_service.h"
#include "rater_settings.h"

namespace {

struct TCommandLine {
  int port = sample::kDefaultServicePort;
  std::string raterFolder;
  std::optional<std::string> key;
  std::optional<std::string> activityPassword;
  std::string agencyPassword = "sample";
  std::string activityLog;
  bool garbage = false;
  bool quiet = false;
};

[[noreturn]] void Usage(const std::string& problem) {
  std::cerr << "carrier_service: " << problem << "\n"
            << "usage: carrier_service [--port N] (--rater-folder DIR | --key KEY) "
               "[--agency-password P] [--activity-password P] [--activity-log FILE] "
               "[--garbage] [--quiet]\n";
  std::exit(2);
}

TCommandLine Parse(int argc, char** argv) {
  TCommandLine line;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Usage(arg + " needs a value");
      return argv[++i];
    };
    if (arg == "--port") {
      const std::string text = value();
      try {
        std::size_t used = 0;
        line.port = std::stoi(text, &used);
        if (used != text.size() || line.port < 0 || line.port > 65535) throw std::out_of_range(text);
      } catch (const std::exception&) {
        Usage("--port takes a number from 0 to 65535, not " + text);
      }
    } else if (arg == "--rater-folder") {
      line.raterFolder = value();
    } else if (arg == "--key") {
      line.key = value();
    } else if (arg == "--agency-password") {
      line.agencyPassword = value();
    } else if (arg == "--activity-password") {
      line.activityPassword = value();
    } else if (arg == "--activity-log") {
      line.activityLog = value();
    } else if (arg == "--garbage") {
      line.garbage = true;
    } else if (arg == "--quiet") {
      line.quiet = true;
    } else {
      Usage("unknown option " + arg);
    }
  }
  if (!line.key && line.raterFolder.empty()) Usage("give --rater-folder or --key");
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  TCommandLine line = Parse(argc, argv);
  sample::TCarrierServiceOptions options;
  try {
    options.signingKey = line.key ? *line.key : sample::ReadRaterSigningKey(line.raterFolder);
    if (line.key) OPENSSL_cleanse(line.key->data(), line.key->size());
    options.activityPassword = line.activityPassword ? *line.activityPassword
                               : line.raterFolder.empty()
                                   ? std::string()
                                   : sample::ReadRaterActivityPassword(line.raterFolder);
  } catch (const std::exception& e) {
    std::cerr << "carrier_service: " << e.what() << "\n";
    return 1;
  }
  options.agencyPassword = line.agencyPassword;
  options.activityLogFile = line.activityLog;
  options.answerGarbage = line.garbage;
  if (!line.quiet)
    options.onRequest = [](const std::string& request) { std::cout << request << std::endl; };

  // The signals are taken by sigwait below, also in the server's threads.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  try {
    sample::TCarrierService service(std::move(options));
    const int port = service.Start(line.port);
    std::cout << "Sample carrier service listening on http://127.0.0.1:" << port
              << (line.garbage ? " (answering garbage)" : "") << std::endl;
    int signal = 0;
    sigwait(&stopSignals, &signal);
    service.Stop();
    std::cout << "Sample carrier service stopped." << std::endl;
  } catch (const std::exception& e) {
    std::cerr << "carrier_service: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
