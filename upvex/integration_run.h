// The integration mode of Upvex (run as Quorin.exe): an agency management system starts the
// program with a vendor, switches, name=value pairs and its data file on the command line; the
// instruction file calls StartIntegration, which writes section Caller of the rater's
// parameter file CallRate.ini, starts the desktop rater or the online round trip (a second
// Upvex that sends a service request, then the wait for the result file), and reports the run
// to the activity service. Every failure the run detects itself is an ECallRate, shown to the
// user after it has been reported.
#pragma once

#include <string>
#include <string_view>

#include "platform/exception.h"

namespace zuv {

class ECallRate : public platform::Exception {
 public:
  using platform::Exception::Exception;
};

// Program start, both modes: creates GlobalLogger when there is none and switches its
// machine-information block off. Call after platform::InitProcess, so that the log is named
// after the program as it was started (Quorin.log or Upvex.log).
void InitializeIntegrationUnit();
// Program end: frees GlobalLogger, which writes the log file when it holds lines.
void FinalizeIntegrationUnit();

// One integration run (the routines StartIntegration and StartIntegration2). Rating types
// are compared exactly: "Ask" (the rater-choice dialog), "Cancel", "QZT" (the online rater),
// "Corvana" (the desktop rater); any other starts nothing but is still reported. A non-empty
// errorText is shown and ends the run. An empty resultFile means
// "c:\zuvrate\" + vendor + "QZT.dat". ECallRate is shown and not raised; other errors of a
// two-way run are reported and raised again, of a one-way run reported and dropped.
void StartIntegration(std::string_view ratingType, std::string_view errorText,
                      std::string_view resultFile = {});

// How many integration runs of this process ended with a failure that they handled
// themselves instead of raising it: an ECallRate or a non-empty errorText (shown), an error
// that a one-way run reported and dropped. The caller compares the count before and after a
// run to learn whether it failed (to tell whoever started the program when nobody saw it).
int HandledIntegrationFailures();

[[noreturn]] void RaiseCallRateError(std::string_view message);
// "Integration vendor %s is not recognized. ..." naming the definitions file of the folder.
[[noreturn]] void RaiseVendorNotRecognized(std::string_view vendor, std::string_view raterFolder);
// "File not found: %s\r\nIntegration support is not available.\r\n%s" with the bridge to install.
[[noreturn]] void RaiseRaterNotInstalled(std::string_view programPath);

}  // namespace zuv
