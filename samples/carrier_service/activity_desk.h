// The sample stand-in for the maker's activity service: takes the integration mode's
// activity reports (a HarweltSoftware document with a sign-on and the log entry as text),
// checks the sign-on and keeps one line per report, optionally appended to a file.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "service_answer.h"

namespace sample {

class TActivityDesk {
 public:
  // expectedPassword empty: any password is taken. logFile empty: lines are kept in memory only.
  TActivityDesk(std::string expectedPassword, std::string logFile)
      : FPassword(std::move(expectedPassword)), FLogFile(std::move(logFile)) {}

  TServiceAnswer Report(std::string_view body);
  // "Source | Message | Data1 | Data2 | Data3 | Data4 | DataDetail" per accepted report.
  std::vector<std::string> Lines() const;

 private:
  std::string FPassword;
  std::string FLogFile;
  mutable std::mutex FMutex;
  std::vector<std::string> FLines;
};

}  // namespace sample
