// The process command line, kept as Windows keeps it: argv joined back by the Windows
// quoting rules and split again by the same rules, so that command lines built by scripts
// survive a round trip.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Records the program's arguments and its full path (argv[0] made absolute). Call first in main.
void InitProcess(int argc, char** argv);

// One argument quoted as the Windows rules need it (no quotes when it needs none).
std::string QuoteArgument(std::string_view argument);
std::string JoinCommandLine(const std::vector<std::string>& arguments);
// Splits a command line by the Windows rules: blanks and tabs separate outside quotes; 2n
// backslashes before a quote give n backslashes and the quote toggles; 2n+1 give n and a
// literal quote; a doubled quote inside quotes gives one quote; other backslashes are
// literal. The first word (the program) is taken up to the next blank, or between quotes,
// without backslash processing. An unbalanced quote runs to the end of the line.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// The process command line (argv joined). Tests may replace it.
const std::string& ProcessCommandLine();
void SetProcessCommandLine(std::string commandLine);

// Parameters of the process command line: ParamStr(0) is the program's full path,
// ParamStr(i) the i-th parameter or empty text beyond the last.
int ParamCount();
std::string ParamStr(int index);

}  // namespace platform
