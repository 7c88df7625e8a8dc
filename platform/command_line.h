// The process command line, kept as Windows keeps it: argv joined back by the Windows
// quoting rules and split again by the same rules, so that command lines built by scripts
// survive a round trip.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Records the program's arguments, its full path (argv[0] made absolute) and the current
// folder. Call first in main. Arguments enter as UTF-8 text (ArgumentText); the program path
// keeps its bytes, since it is what finds the program's own files. Which arguments name files
// is decided here, an argument's own bytes first (see ParamNamesFile).
void InitProcess(int argc, char** argv);

// The current folder when the program started (InitProcess; before that, the current folder).
// Every relative path on the command line is relative to it, also after the scripts' file
// routines have moved the current folder to the program's folder.
std::string StartFolder();
void SetStartFolder(std::string folder);  // tests; empty: the current folder again
// A path argument as a path from the start folder: a relative path gets the start folder in
// front of it; an absolute path, a drive path and empty text stay as they are.
std::string CommandLinePath(std::string_view argument);
// Whether the argument, read as a path from the start folder, names an existing file (not a
// folder). Such an argument is a file name whatever it holds ("=", blanks, quotes): never a
// named pair. For an argument of the process command line this is the answer taken when the
// line was set; any other text is looked up now.
bool NamesExistingFile(std::string_view argument);
// The host file that a file argument of the process command line named when the line was set,
// for its path from the start folder (CommandLinePath of the argument, or that path relative to
// the current folder): so every use of the data file is the file the argument named, also when
// its name was given in bytes that are not UTF-8 and another file has the name's UTF-8 form.
// The value of a name=value argument (file= of an upload) that names a file in such bytes is
// kept the same way. None for any other path. The path mapping (HostPath) asks this first.
std::optional<std::string> FileArgumentHostPath(std::string_view pathText);

// An argument's bytes as UTF-8 text: well-formed sequences stay, every other byte becomes its
// Windows-1252 character (a Latin-1 file name reads as it was meant), so nothing the program
// writes from its command line is text it cannot read back.
std::string ArgumentText(std::string_view bytes);

// One argument quoted as the Windows rules need it (no quotes when it needs none).
std::string QuoteArgument(std::string_view argument);
// The same, always in double quotes (a path as command lines traditionally show it); splits
// back to itself whatever it holds (quotes, a trailing backslash).
std::string QuotedArgument(std::string_view argument);
// A program path as the first word of a command line, always in double quotes; a quote inside
// is doubled, since the program word knows no backslash escapes.
std::string QuotedProgram(std::string_view program);
std::string JoinCommandLine(const std::vector<std::string>& arguments);
// Splits a command line by the Windows rules: blanks and tabs separate outside quotes; 2n
// backslashes before a quote give n backslashes and the quote toggles; 2n+1 give n and a
// literal quote; a doubled quote inside quotes gives one quote; other backslashes are
// literal. The first word (the program) is taken up to the next blank, or between quotes,
// without backslash processing (a doubled quote there gives one quote). An unbalanced quote
// runs to the end of the line.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// The process command line (argv joined). Tests may replace it. It is split once, when it is
// set, so that reading parameters one by one costs nothing more; which of its arguments name
// files is looked up then too, and kept.
const std::string& ProcessCommandLine();
void SetProcessCommandLine(std::string commandLine);

// Parameters of the process command line: ParamStr(0) is the program's full path,
// ParamStr(i) the i-th parameter or empty text beyond the last.
int ParamCount();
std::string ParamStr(int index);
// ParamStr(1) to ParamStr(ParamCount()) at once.
std::vector<std::string> ProcessParameters();
// Whether ParamStr(index) named an existing file when the command line was set (never the
// program itself): a file made or removed later does not change how a parameter reads.
bool ParamNamesFile(int index);

}  // namespace platform
