// carrier_service: runs the sample carrier service until it is interrupted.
//
//   carrier_service [--port N] (--rater-folder DIR | --key-file FILE) [options]
//
// --port N              port on 127.0.0.1; 0 picks a free one (default 18471). The port is
//                       printed on the first line: "Sample carrier service listening on ...".
//                       A port in use ends the service with exit code 1.
// --rater-folder DIR    read the request-signing key, the sample carrier's agency password
//                       and the activity password from the settings of an installed rater
//                       folder
// --key-file FILE       the request-signing key (32 lower-case hexadecimal characters) on the
//                       first line of FILE
// --agency-password-file FILE    the sign-on password quote requests must carry (default:
//                       the rater folder's, else "sample")
// --activity-password-file FILE  the activity reports' sign-on password (default: the
//                       rater folder's, else any)
// --activity-log FILE   append one line per activity report to FILE
//
// Secrets are never taken on the command line, where every local user can read them.
// --garbage             answer signed requests with a gateway's error page instead
// --quiet               do not print a line per request
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>

#include "carrier_service.h"
#include "rater_settings.h"

namespace {

struct TCommandLine {
  int port = sample::kDefaultServicePort;
  std::string raterFolder;
  std::string keyFile;
  std::string agencyPasswordFile;
  std::string activityPasswordFile;
  std::string activityLog;
  bool garbage = false;
  bool quiet = false;
};

[[noreturn]] void Usage(const std::string& problem) {
  std::cerr << "carrier_service: " << problem << "\n"
            << "usage: carrier_service [--port N] (--rater-folder DIR | --key-file FILE) "
               "[--agency-password-file FILE] [--activity-password-file FILE] [--activity-log FILE] "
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
    } else if (arg == "--key" || arg == "--agency-password" || arg == "--activity-password") {
      Usage(arg + " is no longer taken: a secret on the command line can be read by every local user; "
            "give " + arg + "-file FILE or --rater-folder DIR");
    } else if (arg == "--key-file") {
      line.keyFile = value();
    } else if (arg == "--agency-password-file") {
      line.agencyPasswordFile = value();
    } else if (arg == "--activity-password-file") {
      line.activityPasswordFile = value();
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
  if (line.keyFile.empty() && line.raterFolder.empty()) Usage("give --rater-folder or --key-file");
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  TCommandLine line = Parse(argc, argv);
  sample::TCarrierServiceOptions options;
  const bool inRaterFolder = !line.raterFolder.empty();
  try {
    options.signingKey = !line.keyFile.empty() ? sample::ReadSecretFile(line.keyFile)
                                               : sample::ReadRaterSigningKey(line.raterFolder);
    if (!line.agencyPasswordFile.empty())
      options.agencyPassword = sample::ReadSecretFile(line.agencyPasswordFile);
    else if (inRaterFolder)
      if (std::string password = sample::ReadRaterAgencyPassword(line.raterFolder); !password.empty())
        options.agencyPassword = std::move(password);
    options.activityPassword = !line.activityPasswordFile.empty()
                                   ? sample::ReadSecretFile(line.activityPasswordFile)
                               : inRaterFolder ? sample::ReadRaterActivityPassword(line.raterFolder)
                                               : std::string();
  } catch (const std::exception& e) {
    std::cerr << "carrier_service: " << e.what() << "\n";
    return 1;
  }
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
