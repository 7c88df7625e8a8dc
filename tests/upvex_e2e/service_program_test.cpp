// The built sample carrier service as a user starts it by hand: its usage, relative paths on
// its command line, and the rater folder's settings, which it reads without creating any file.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "foundation/scrambler.h"
#include "foundation/settings.h"
#include "rater_settings.h"
#include "support/program_run.h"
#include "support/rater_folder.h"
#include "support/service_program.h"
#include "upvex/activity_report.h"

namespace fs = std::filesystem;

namespace e2e {
namespace {

using namespace std::chrono_literals;

// Every entry below the folder, folders included, with the size and a digest of each file.
std::map<std::string, std::string> EntriesBelow(const std::string& folder) {
  // Keyed by full path, so two snapshots compare equal only when the same entries exist with the
  // same sizes and digests; std::map keeps them sorted, so EXPECT_EQ can compare two snapshots
  // directly.
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    // Anything that is not a regular file is recorded by its path alone, so a folder that is
    // created or removed still changes the snapshot.
    if (!entry.is_regular_file()) {
      entries[entry.path().string()] = "(folder)";
      continue;
    }
    const std::string bytes = ReadFile(entry.path());
    // The size plus std::hash of the bytes, so a file rewritten with other content shows up as a
    // different entry.
    entries[entry.path().string()] =
        std::to_string(bytes.size()) + " bytes, digest " + std::to_string(std::hash<std::string>{}(bytes));
  }
  return entries;
}

// exitCode stays -1 when popen fails or when the program does not end by calling exit.
struct ProgramOutput {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs the service program to its end, its standard output and error kept apart.
ProgramOutput RunServiceToEnd(const std::vector<std::string>& arguments) {
  // popen gives only one stream, standard output, so standard error is sent to a file in a scratch
  // folder that goes away with scratch.
  testsupport::TempDir scratch;
  const std::string errors = scratch.Path("stderr");
  // exec makes the shell replace itself with the program, so the status pclose returns is the
  // program's own; each argument is wrapped in single quotes so the shell passes it as one word.
  std::string command = "exec '" + ServiceProgram() + "'";
  for (const std::string& argument : arguments) command += " '" + argument + "'";
  FILE* pipe = popen((command + " 2>'" + errors + "'").c_str(), "r");
  // Without a pipe the default ProgramOutput is returned: exit code -1 and both outputs empty.
  if (!pipe) return {};
  ProgramOutput output;
  char buffer[4096];
  // Reads blocks of up to 4096 bytes until fread returns 0 at the end of the output, appending n
  // bytes each time, so longer output arrives whole.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.out.append(buffer, n);
  // pclose waits for the program to end; when it was ended by a signal, WIFEXITED is false and -1
  // is reported.
  const int status = pclose(pipe);
  output.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // The file is read only after pclose, when the program has ended and all of its error output has
  // been written.
  output.err = ReadFile(errors);
  return output;
}

TEST(SampleServiceUsage, HelpExplainsEveryOptionAndAnUnknownOptionGetsTheUsage) {
  const ProgramOutput help = RunServiceToEnd({"--help"});
  EXPECT_EQ(help.exitCode, 0) << help.err;
  EXPECT_TRUE(help.out.starts_with("usage: carrier_service")) << help.out;
  // One line each: the option at its start, then what it does.
  for (const char* option : {"--rater-folder DIR", "--key-file FILE", "--agency-password-file FILE",
                             "--activity-password-file FILE", "--activity-log FILE", "--port N",
                             "--read-timeout SECONDS", "--garbage", "--quiet", "--help"}) {
    // The option must begin a line indented by two spaces; searching from the newline before it
    // keeps a mention inside another option's text from counting.
    const std::size_t at = help.out.find(std::string("\n  ") + option);
    ASSERT_NE(at, std::string::npos) << option << " is not explained:\n" << help.out;
    // The line runs from just after that newline to the next one; if there is no next newline,
    // find gives npos and substr takes the rest of the output.
    const std::string line = help.out.substr(at + 1, help.out.find('\n', at + 1) - at - 1);
    // The line must be more than 20 characters longer than the option: "--port N" (8 characters)
    // needs a line over 28, so a bare option name with no explanation fails.
    EXPECT_GT(line.size(), std::string(option).size() + 20) << line;
  }

  // An unknown option and a non-numeric --port value both count as wrong use.
  for (const std::vector<std::string>& wrong :
       {std::vector<std::string>{"--bogus"}, std::vector<std::string>{"--port", "x", "--key-file", "k"}}) {
    const ProgramOutput refused = RunServiceToEnd(wrong);
    // Wrong use exits with 2, not the 0 of --help; nothing goes to standard output, and standard
    // error holds a line naming the program followed by the full usage.
    EXPECT_EQ(refused.exitCode, 2) << wrong[0];
    EXPECT_TRUE(refused.out.empty()) << refused.out;
    EXPECT_TRUE(Contains(refused.err, "carrier_service: ")) << refused.err;
    EXPECT_TRUE(Contains(refused.err, "\nusage: carrier_service")) << refused.err;
    EXPECT_TRUE(Contains(refused.err, "  --quiet ")) << refused.err;
  }
}

TEST(SampleServiceUsage, RelativePathsOnItsCommandLineAreTakenAgainstTheCurrentFolder) {
  RaterFolder rater;
  testsupport::TempDir home;
  // Both runs start with the rater folder as their current folder and XDG_DATA_HOME pointing into
  // a scratch folder.
  const ServiceRun::Start inRaterFolder{rater.Path(), {{"XDG_DATA_HOME", home.Path()}}};
  // The files end in a newline, while the requests below use the bare passwords, so the service is
  // expected to read the passwords without it.
  rater.Write("secrets/agency", "s3cret\n");
  rater.Write("secrets/activity", "act1v\n");
  const std::string key = ShippedSigningKey();
  rater.Write("secrets/key", key + "\n");

  // "." for the rater folder and relative names for the other files; each must resolve against the
  // current folder set in inRaterFolder.
  ServiceRun service(ServiceProgram(),
                     {"--rater-folder", ".", "--agency-password-file", "secrets/agency", "--activity-password-file",
                      "secrets/activity", "--activity-log", "activity.log", "--port", "0", "--quiet"},
                     inRaterFolder);
  // Port 0 lets the system choose a free port, and Port() returns the one the service took; 0 or
  // less means it did not start, and its output is then shown.
  const int port = service.Port();
  ASSERT_GT(port, 0) << service.OutputWith("");
  // The key from ./Data, the passwords from ./secrets, the log in the current folder.
  auto quote = PostSigned(port, "/acord/quote", SampleQuoteRequest("Pat", "Salem", "s3cret"), key);
  ASSERT_TRUE(quote);
  EXPECT_TRUE(Contains(quote->body, "Quote issued.")) << quote->body;
  // The sign-on password "act1v" matches the activity password file; the vendor, flow and number
  // of the report reappear as one line of the log.
  const std::string report = zuv::BuildActivityReport("act1v", "SAMPLEAMS", "two-way", "4711", "", "");
  EXPECT_TRUE(Contains(
      zuv::PostActivityReport("http://127.0.0.1:" + std::to_string(port) + std::string(zuv::kActivityServicePath),
                              report),
      "Logged"));
  // The log is read from the rater folder, which is the service's current folder, so this checks
  // the relative --activity-log name.
  EXPECT_TRUE(Contains(rater.Read("activity.log"), "SAMPLEAMS | two-way | 4711"));

  // The second run gets only a relative key file and no password files, and the quote request here
  // is built without a password argument; it must still be answered with 200.
  ServiceRun byKeyFile(ServiceProgram(), {"--key-file", "secrets/key", "--port", "0", "--quiet"}, inRaterFolder);
  const int keyPort = byKeyFile.Port();
  ASSERT_GT(keyPort, 0) << byKeyFile.OutputWith("");
  auto signed_ = PostSigned(keyPort, "/acord/quote", SampleQuoteRequest("Pat", "Salem"), key);
  ASSERT_TRUE(signed_);
  EXPECT_EQ(signed_->status, 200) << signed_->body;
}

TEST(SampleServiceSettings, ItReadsTheRaterFolderAndCreatesNoFileAnywhere) {
  RaterFolder rater;
  testsupport::TempDir home;
  // share/ and tmp/ are created before the snapshots, so their existence is part of the before
  // state.
  const std::string share = home.Path() + "share/";
  fs::create_directories(share);
  fs::create_directories(home.Path() + "tmp");
  const auto raterBefore = EntriesBelow(rater.Path());
  const auto homeBefore = EntriesBelow(home.Path());

  // HOME, XDG_DATA_HOME and TMPDIR all point into home, so a file the service wrote in any of
  // these places would show up in the after snapshot.
  ServiceRun service(ServiceProgram(), {"--rater-folder", rater.Path(), "--port", "0"},
                     {rater.Path(), {{"XDG_DATA_HOME", share}, {"HOME", home.Path()}, {"TMPDIR", home.Path() + "tmp"}}});
  const int port = service.Port();
  ASSERT_GT(port, 0) << service.OutputWith("");
  // It took the shipped key and agency password from the settings.
  auto quote = PostSigned(port, "/acord/quote", SampleQuoteRequest("Pat", "Salem"), ShippedSigningKey());
  ASSERT_TRUE(quote);
  EXPECT_TRUE(Contains(quote->body, "Quote issued.")) << quote->body;
  // Stop must return exit code 0, and the snapshots are compared only after the service has ended,
  // so files written at shutdown count too.
  EXPECT_EQ(service.Stop(), 0) << service.OutputWith("");

  EXPECT_EQ(EntriesBelow(rater.Path()), raterBefore);
  EXPECT_EQ(EntriesBelow(home.Path()), homeBefore);
}

// Stores the sample carrier's agency password in a layer as the programs store it.
void StoreAgencyPassword(const RaterFolder& rater, zuv::TeSettingScope layer, const std::string& password) {
  // Uses the same XML storage and base name Data/Upvex as the programs, so the layer's file lands
  // where ReadRaterAgencyPassword reads.
  zuv::TSettingsObj settings;
  settings.SetStorageType(zuv::stXML);
  settings.SetFileNameBase(rater.Path() + "Data/Upvex");
  // The value is stored as EncryptText output, so the reader must decrypt it to match the plain
  // expected text.
  settings.WriteString("Carriers/SAMPLE", "AgencyPassword", zuv::EncryptText(password), layer);
  // UpdateFile writes the layer to disk; without it the reader would find nothing.
  settings.UpdateFile();
}

TEST(SampleServiceSettings, TheHighestLayerThatHoldsASettingGivesIt) {
  struct Case {
    const char* name;
    const char* application;  // nullptr: the layer does not hold it
    const char* user;
    const char* expected;
  };
  // With neither layer set, the shipped default wins; a user value wins over an application value.
  const Case cases[] = {
      {"the shipped default", nullptr, nullptr, "Sample-Pw-42"},
      {"the application layer", "app-pw", nullptr, "app-pw"},
      {"the user's layer", nullptr, "usr-pw", "usr-pw"},
      {"the user's over the application's", "app-pw", "usr-pw", "usr-pw"},
  };
  for (const Case& c : cases) {
    // A fresh rater folder and home for each case, so no layer from an earlier case remains.
    RaterFolder rater;
    testsupport::TempDir home;
    // ScopedEnv sets XDG_DATA_HOME to this case's home for the length of this iteration.
    testsupport::ScopedEnv share("XDG_DATA_HOME", home.Path().c_str());
    if (c.application) StoreAgencyPassword(rater, zuv::ssApplication, c.application);
    if (c.user) StoreAgencyPassword(rater, zuv::ssUser, c.user);
    // The snapshots are taken after the layers are written, so only what the reading itself might
    // create is checked.
    const auto raterBefore = EntriesBelow(rater.Path());
    const auto homeBefore = EntriesBelow(home.Path());
    EXPECT_EQ(sample::ReadRaterAgencyPassword(rater.Path()), c.expected) << c.name;
    EXPECT_EQ(EntriesBelow(rater.Path()), raterBefore) << c.name;
    EXPECT_EQ(EntriesBelow(home.Path()), homeBefore) << c.name;
  }
}

}  // namespace
}  // namespace e2e
