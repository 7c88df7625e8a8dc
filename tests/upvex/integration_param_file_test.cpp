#include "upvex/integration_param_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "foundation/settings.h"
#include "integration_rater_folder.h"
#include "platform/date_time.h"
#include "platform/format_settings.h"
#include "platform/ini_file.h"
#include "platform/ini_text.h"
#include "platform/utf8.h"
#include "upvex/integration_run.h"
#include "support/pipe_wait.h"
#include "support/planted_links.h"
#include "support/privileges.h"

namespace zuv {
namespace {

using integration_test::RaterFolder;
using platform::utf8::AsciiUpperCase;
using TLines = std::vector<std::pair<std::string, std::string>>;

class IntegrationParamFileTest : public ::testing::Test {
 protected:
  IntegrationParamFileTest() {
    settings_.SetStorageType(stXML);
    settings_.SetFileNameBase(rater_.Path("Data/Quorin"));
  }

  // Writes the parameter file for the command line (its words after the program) and returns
  // section Caller as written.
  TLines Create(const std::vector<std::string>& words, std::string program = {}) {
    if (program.empty()) program = rater_.Path("Quorin.exe");
    std::vector<std::string> all{program};
    all.insert(all.end(), words.begin(), words.end());
    line_ = platform::JoinCommandLine(all);
    CreateParamFile(settings_, ParamFile(), rater_.Path(), line_, "ab4711");
    return Caller();
  }
  TLines Caller() const {
    return platform::MemIniFile(ParamFile()).ReadSectionValues("Caller");
  }
  std::string ParamFile() const { return rater_.Path("CallRate.ini"); }
  std::string Upper(std::string_view text) const { return AsciiUpperCase(text); }
  static std::string Value(const TLines& lines, std::string_view key) {
    for (const auto& [name, value] : lines)
      if (platform::SameIniName(name, key)) return value;
    return "(missing)";
  }
  static std::vector<std::string> Keys(const TLines& lines) {
    std::vector<std::string> keys;
    for (const auto& line : lines) keys.push_back(line.first);
    return keys;
  }
  // The old single definitions file answers for any vendor.
  void UseOldDefinitions() const {
    rater_.Write("Data/CvIntgr8.Ini",
                 "[Type Sections]\r\n7=OLDVENDOR\r\n[OLDVENDOR]\r\nInUse=1\r\nQuorinWait=0\r\n"
                 "[VENDORA]\r\nInUse=1\r\n");
  }

  integration_test::ActivityService service_;
  RaterFolder rater_{service_.Address()};
  TSettingsObj settings_;
  std::string line_;
};

TEST_F(IntegrationParamFileTest, VendorFormWritesEveryKeyInOrder) {
  const std::string dataFile = rater_.Base("agency/data.txt");
  rater_.Write("../agency/data.txt", "line one\r\n");
  // The comment markers are keys with empty values; the INI reader skips them, so the raw
  // text is checked for them.
  const TLines caller = Create({"/SYSTEM", "VENDORA", dataFile, "carrierid=X"});
  // Paths that the rater opens keep their letter case; other texts are upper-cased.
  const std::string folder = rater_.Path();
  const TLines expected = {
      {"CommandLine", Upper(line_)},
      {"ParamFile", ParamFile()},
      {"LongACTID", "AB4711"},
      {"LOB (fyi)", "HOME"},
      {"MAAuto", "C:\\Corvana\\"},
      {"DualAction", "NONE"},
      {"Caller", "VENDORA"},
      {"Available", "1"},
      {"StayResident", "0"},
      {"CallExe", folder + "Corvana.exe"},
      {"CallParams", "/NOQSM /IntCallSet \"" + folder + "CallRate.ini\""},
      {"CARRIERID", "X"},
      {"ExitWhenDone", "1"},
      {"File", dataFile},
      {"IntId", "5"},
  };
  ASSERT_EQ(caller.size(), expected.size() + 1);
  EXPECT_EQ(caller[0].first, "DateTime");
  platform::DateTime written{};
  ASSERT_TRUE(platform::TryStrToDateTime(caller[0].second, written)) << caller[0].second;
  EXPECT_LT(std::abs(platform::SecondsBetween(written, platform::Now())), 120);
  EXPECT_EQ(TLines(caller.begin() + 1, caller.end()), expected);

  const std::string text = rater_.Read("CallRate.ini");
  const std::vector<std::string> markers = {"; ===== fyi ====", "; ===== necessary for quorin ====",
                                            "; ===== named parameters ====",
                                            "; ===== necessary for AL3 ===="};
  std::size_t at = 0;
  for (const std::string& marker : markers) {
    at = text.find("\r\n" + marker + "=\r\n", at);
    EXPECT_NE(at, std::string::npos) << marker;
  }
  EXPECT_LT(text.find("; ===== fyi ===="), text.find("DateTime="));
  EXPECT_LT(text.find("DualAction="), text.find("; ===== necessary for quorin"));
  EXPECT_LT(text.find("CallParams="), text.find("; ===== named parameters"));
  EXPECT_LT(text.find("CARRIERID="), text.find("; ===== necessary for AL3"));
}

TEST_F(IntegrationParamFileTest, FourOrFiveWordsWithoutVendorGiveTheWordForm) {
  const TLines caller = Create({"C:\\AGENCY\\DATA.TXT", "OPT", "5", "/AUTOP"},
                               "C:\\RATER\\QUORIN.EXE");
  EXPECT_EQ(Value(caller, "Caller"), "APPLIED");
  EXPECT_EQ(Value(caller, "LOB (fyi)"), "AUTOP");
  EXPECT_EQ(Value(caller, "Available"), "1");
  const std::vector<std::string> keys = Keys(caller);
  const std::vector<std::string> tail(keys.end() - 7, keys.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"CallParams", "ExitWhenDone", "File", "Option",
                                            "Version", "LOB", "IntId"}));
  EXPECT_EQ(Value(caller, "File"), "C:\\AGENCY\\DATA.TXT");
  EXPECT_EQ(Value(caller, "Option"), "OPT");
  EXPECT_EQ(Value(caller, "Version"), "5");
  EXPECT_EQ(Value(caller, "LOB"), "AUTOP");
  EXPECT_EQ(Value(caller, "IntId"), "10");
  EXPECT_NE(rater_.Read("CallRate.ini").find("; ===== necessary for TAM ====="), std::string::npos);

  // Four words with a vendor keep the vendor form.
  EXPECT_EQ(Value(Create({"/SYSTEM", "VENDORA", "X"}), "IntId"), "5");
}

TEST_F(IntegrationParamFileTest, SwitchesAndTheVendorAreFoundAsWritten) {
  UseOldDefinitions();
  struct Case {
    std::vector<std::string> words;
    const char* program;
    const char* vendor;
    const char* lob;
    const char* stayResident;
  };
  const Case cases[] = {
      {{"/SYSTEM", "VENDORA/X"}, nullptr, "VENDORA", "HOME", "0"},
      {{"a", "/SYSTEM"}, nullptr, "", "HOME", "0"},
      {{"/system", "vendora", "/autopx"}, nullptr, "VENDORA", "AUTOP", "0"},
      {{"/SYSTEM", "OLDVENDOR", "/MAAUTO", "/SRV"}, nullptr, "OLDVENDOR", "AUTOP", "1"},
      {{"/SYSTEM", "V"}, "C:\\CV_TAM\\QUORIN.EXE", "V", "AUTOP", "0"},
      {{"/SYSTEM", "V"}, "C:\\CVMA_AL3\\QUORIN.EXE", "V", "AUTOP", "0"},
  };
  for (const Case& c : cases) {
    const TLines caller = Create(c.words, c.program ? c.program : "");
    EXPECT_EQ(Value(caller, "Caller"), c.vendor) << line_;
    EXPECT_EQ(Value(caller, "LOB (fyi)"), c.lob) << line_;
    EXPECT_EQ(Value(caller, "StayResident"), c.stayResident) << line_;
  }
}

// Linux paths hold "/": a data file under "/srv/autopilot data/system files/" is a value and
// switches on nothing, names no vendor.
TEST_F(IntegrationParamFileTest, PathsAreValuesNeverSwitches) {
  UseOldDefinitions();
  const std::string dataFile = rater_.Base("srv/autopilot data/system files/maauto q.txt");
  rater_.Write("../srv/autopilot data/system files/maauto q.txt", "line\r\n");
  TLines caller = Create({dataFile});
  EXPECT_EQ(Value(caller, "Caller"), "") << line_;
  EXPECT_EQ(Value(caller, "LOB (fyi)"), "HOME") << line_;
  EXPECT_EQ(Value(caller, "StayResident"), "0") << line_;
  EXPECT_EQ(Value(caller, "File"), dataFile);
  // The same switches as arguments of their own still count.
  caller = Create({"/SYSTEM", "OLDVENDOR", dataFile, "/sr", "/AUTOP"});
  EXPECT_EQ(Value(caller, "Caller"), "OLDVENDOR") << line_;
  EXPECT_EQ(Value(caller, "LOB (fyi)"), "AUTOP") << line_;
  EXPECT_EQ(Value(caller, "StayResident"), "1") << line_;
  // The vendor is the argument after "/SYSTEM", also when a hand-made line has two blanks.
  CreateParamFile(settings_, ParamFile(), rater_.Path(), "QUORIN.EXE /SYSTEM  OLDVENDOR", "");
  EXPECT_EQ(Value(Caller(), "Caller"), "OLDVENDOR");
}

// A file name may hold quotes, blanks, "=", "[" and ";": it is data and never makes or
// changes a named pair.
TEST_F(IntegrationParamFileTest, HostileFileNamesAreData) {
  const std::string names[] = {
      "q\" callexe=/tmp/x/evil.sh \"b.txt", "x callparams=-injected y.txt", "a CallParams=.txt",
      "[Rater]=x.txt", "; note=x.txt", "q\" [Caller] \"=b.txt",
  };
  for (const std::string& name : names) {
    rater_.Write("../agency/" + name, "line\r\n");
    const std::string dataFile = rater_.Base("agency/" + name);
    const TLines caller = Create({"/SYSTEM", "VENDORA", dataFile});
    EXPECT_EQ(Value(caller, "CallExe"), rater_.Path("Corvana.exe")) << line_;
    EXPECT_EQ(Value(caller, "CallParams"), "/NOQSM /IntCallSet \"" + ParamFile() + "\"") << line_;
    EXPECT_EQ(Value(caller, "File"), dataFile) << line_;
    const std::vector<std::string> keys = Keys(caller);
    EXPECT_EQ(keys.size(), 15u) << line_;  // DateTime to IntId, no named pair
    EXPECT_EQ(platform::MemIniFile(ParamFile()).ReadSections(), std::vector<std::string>{"Caller"});
  }
  // Arguments of the pair form whose name is no plain name are not written.
  const TLines caller = Create({"/SYSTEM", "VENDORA", "[Rater]=x", ";c=1", "a b=c", "ok.name-1=v"});
  const std::vector<std::string> keys = Keys(caller);
  EXPECT_EQ(std::count_if(keys.begin(), keys.end(), [](const std::string& key) {
              return key.find_first_of("[; ") != std::string::npos && key != "LOB (fyi)";
            }),
            0);
  EXPECT_EQ(Value(caller, "OK.NAME-1"), "V");
}

// A path with a quote or a trailing backslash in the rater's command line splits back to
// itself; bytes that are not UTF-8 never make a file that cannot be read back.
TEST_F(IntegrationParamFileTest, ThePathsWrittenSplitBackAndTheFileReadsBack) {
  const TLines caller = Create({"/SYSTEM", "VENDORA"});
  const std::string callParams = Value(caller, "CallParams");
  const std::vector<std::string> words = platform::SplitCommandLine("rater " + callParams);
  EXPECT_EQ(words, (std::vector<std::string>{"rater", "/NOQSM", "/IntCallSet", ParamFile()}));

  rater_.Write("CallRate.ini", "\xEF\xBB\xBF[Rater]\r\nname=Jos\xC3\xA9\r\n");  // a UTF-8 file
  CreateParamFile(settings_, ParamFile(), rater_.Path(),
                  "QUORIN.EXE /SYSTEM VENDORA /agency/caf\xE9.txt note=\xFF", "");
  EXPECT_EQ(platform::MemIniFile(ParamFile()).ReadString("Rater", "name", ""), "Jos\xC3\xA9");
  const TLines latin = Caller();
  EXPECT_EQ(Value(latin, "File"), "Not found: /SYSTEM");
  EXPECT_EQ(Value(latin, "NOTE"), "\xC3\xBF");
  EXPECT_NE(Value(latin, "CommandLine").find("CAF\xC3\xA9.TXT"), std::string::npos);
}

TEST_F(IntegrationParamFileTest, OldDefinitionsFileGivesIdAvailabilityAndWait) {
  UseOldDefinitions();
  rater_.Write("Data/CvIntgr8.Ini",
               "[Type Sections]\r\n7=OLDVENDOR\r\n[OLDVENDOR]\r\nInUse=1\r\nQuorinWait=2\r\n"
               "[VENDORA]\r\nInUse=1\r\n[NOTINUSE]\r\nInUse=yes\r\n");
  TLines caller = Create({"/SYSTEM", "oldvendor"});
  EXPECT_EQ(Value(caller, "IntId"), "7");
  EXPECT_EQ(Value(caller, "Available"), "1");
  EXPECT_EQ(Value(caller, "StayResident"), "1");
  // Without an id the vendor is made unavailable in its place.
  caller = Create({"/SYSTEM", "VENDORA"});
  EXPECT_EQ(Value(caller, "IntId"), "0");
  EXPECT_EQ(Value(caller, "Available"), "0");
  const std::vector<std::string> keys = Keys(caller);
  EXPECT_EQ(keys[keys.size() - 4], "CallParams");
  EXPECT_EQ(keys[8], "Available");
  // Only a number other than 0 is true.
  EXPECT_EQ(Value(Create({"/SYSTEM", "NOTINUSE"}), "Available"), "0");
}

TEST_F(IntegrationParamFileTest, NamedPairsAreWrittenAndReplaceKeysInTheirPlace) {
  const std::string program = rater_.Base("other/X.EXE");
  const TLines caller = Create({"/SYSTEM", "VENDORA", "carrierid=X", "CallExe=" + program,
                                "note=two words", "file=mine", "empty="});
  EXPECT_EQ(Value(caller, "CARRIERID"), "X");
  EXPECT_EQ(Value(caller, "NOTE"), "TWO WORDS");
  EXPECT_EQ(Value(caller, "EMPTY"), "");
  // CallExe keeps its place with the command line's value.
  const std::vector<std::string> keys = Keys(caller);
  EXPECT_EQ(keys[10], "CALLEXE");
  EXPECT_EQ(caller[10].second, Upper(program));
  // The closing block's File replaces the named pair in the pair's place.
  const auto file = std::find(keys.begin(), keys.end(), "File");
  ASSERT_NE(file, keys.end());
  EXPECT_LT(file - keys.begin(), std::find(keys.begin(), keys.end(), "ExitWhenDone") - keys.begin());
  EXPECT_EQ(Value(caller, "File"), "Not found: /SYSTEM");  // no word names a file
}

// The folder the program was started in, for the life of the object.
class ScopedStartFolder {
 public:
  explicit ScopedStartFolder(std::string folder) { platform::SetStartFolder(std::move(folder)); }
  ~ScopedStartFolder() { platform::SetStartFolder({}); }
  ScopedStartFolder(const ScopedStartFolder&) = delete;
  ScopedStartFolder& operator=(const ScopedStartFolder&) = delete;
};

// Started from the agency folder, a bare file name holding "=" is the data file, never a pair,
// and the rater gets it as a full path from that folder whatever the current folder is now.
TEST_F(IntegrationParamFileTest, AnArgumentNamingAFileIsTheDataFileNeverAPair) {
  const ScopedStartFolder agency(rater_.Base("agency"));
  for (const std::string name : {"callexe=evil.sh", "callparams=--evil.txt", "ratingtype=QZT"})
    rater_.Write("../agency/" + name, "line\r\n");
  struct Case {
    std::vector<std::string> words;
    std::string file;
  };
  const Case cases[] = {
      {{"/SYSTEM", "VENDORA", "callexe=evil.sh"}, "callexe=evil.sh"},
      {{"/SYSTEM", "VENDORA", "callparams=--evil.txt", "CALLEXE=EVIL.SH"}, "CALLEXE=EVIL.SH"},
      {{"/SYSTEM", "VENDORA", "ratingtype=QZT", "note=x"}, "ratingtype=QZT"},
  };
  for (const Case& c : cases) {
    const TLines caller = Create(c.words);
    EXPECT_EQ(Value(caller, "CallExe"), rater_.Path("Corvana.exe")) << line_;
    EXPECT_EQ(Value(caller, "CallParams"), "/NOQSM /IntCallSet \"" + ParamFile() + "\"") << line_;
    EXPECT_EQ(Value(caller, "RATINGTYPE"), "(missing)") << line_;
    EXPECT_EQ(Value(caller, "File"), rater_.Base("agency/") + c.file) << line_;
  }
  // A pair of the same name as a file argument takes nothing from the file argument.
  const TLines caller = Create({"/SYSTEM", "VENDORA", "callexe=evil.sh", "CallExe=/opt/x"});
  EXPECT_EQ(Value(caller, "CALLEXE"), "/OPT/X");
  EXPECT_EQ(Value(caller, "File"), rater_.Base("agency/callexe=evil.sh"));

  // A relative data file of the word form is given from the agency folder as well.
  rater_.Write("../agency/data.txt", "line\r\n");
  EXPECT_EQ(Value(Create({"data.txt", "OPT", "5"}), "File"), rater_.Base("agency/data.txt"));
}

// Each pair that is not written is said on standard error, naming the argument and the reason.
TEST_F(IntegrationParamFileTest, RefusedPairsAreSaidOnStandardError) {
  ::testing::internal::CaptureStderr();
  const TLines caller = Create({"/SYSTEM", "VENDORA", "[Evil]=1", ";note=2", "a b=3", "good=4", "=5"});
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(Value(caller, "GOOD"), "4");
  const std::string reason =
      " is no key of its own there (a key is made of letters, digits, \"_\", \"-\" and \".\", and "
      "does not begin with \"-\" or \".\").\n";
  EXPECT_EQ(said,
            "Quorin: The argument \"[Evil]=1\" is not written to CallRate.ini: its name \"[EVIL]\"" + reason +
                "Quorin: The argument \";note=2\" is not written to CallRate.ini: its name \";NOTE\"" + reason +
                "Quorin: The argument \"a b=3\" is not written to CallRate.ini: its name \"A B\"" + reason +
                "Quorin: The argument \"=5\" is not written to CallRate.ini: its name \"\"" + reason);
}

// GetParamValue's rules hold for every pair, read in one pass: the first argument of a name
// gives its value, a bare word answers "TRUE", "~" stands for a blank.
TEST_F(IntegrationParamFileTest, EachNameTakesTheValueOfItsFirstArgument) {
  const TLines caller = Create({"/SYSTEM", "VENDORA", "a=1", "flag", "A=2", "flag=x", "t=a~b", "b==c"});
  EXPECT_EQ(Value(caller, "A"), "1");
  EXPECT_EQ(Value(caller, "FLAG"), "TRUE");
  EXPECT_EQ(Value(caller, "T"), "A B");
  EXPECT_EQ(Value(caller, "B"), "=C");
  const std::vector<std::string> keys = Keys(caller);
  EXPECT_EQ(std::count(keys.begin(), keys.end(), "A"), 1);
}

TEST_F(IntegrationParamFileTest, DataFileIsTheLastWordNamingAFile) {
  rater_.Write("../agency/a.txt", "a");
  rater_.Write("../agency/b.txt", "b");
  const TLines caller = Create({"/SYSTEM", "VENDORA", rater_.Base("agency/a.txt"),
                                rater_.Base("agency/b.txt"), "/nothing"});
  EXPECT_EQ(Value(caller, "File"), rater_.Base("agency/b.txt"));
}

TEST_F(IntegrationParamFileTest, DualActionAndRaterLocation) {
  EXPECT_EQ(Value(Create({"/SYSTEM", "VENDORA"}), "DualAction"), "NONE");
  EXPECT_EQ(Value(Create({"c:\\agency\\cvexport.ini", "/SYSTEM", "VENDORA"}), "DualAction"), "MAAUTO");
  std::filesystem::remove(rater_.Path("C5_APP.VER"));
  EXPECT_EQ(Value(Create({"/SYSTEM", "VENDORA"}), "DualAction"), "MAAUTO");

  std::filesystem::remove(rater_.Base("home/Harwelt Software/corvana.ini"));
  EXPECT_EQ(Value(Create({"/SYSTEM", "VENDORA"}), "MAAuto"), "");
}

TEST_F(IntegrationParamFileTest, UnknownVendorLeavesTheFileUntouched) {
  const std::string before = "; mine\r\n[Rater]\r\nkeep = this\r\n[Caller]\r\nCaller=OLD\r\n";
  rater_.Write("CallRate.ini", before);
  try {
    Create({"/SYSTEM", "NOBODY"});
    FAIL() << "no error";
  } catch (const ECallRate& error) {
    EXPECT_EQ(std::string(error.what()),
              "Integration vendor NOBODY is not recognized.\r\n\r\nIt is possible the integration "
              "bridge has not been installed or is not up-to-date.\r\n\r\nFile: " +
                  rater_.Path() + "Data/CvIntgrd.ini");
  }
  EXPECT_EQ(rater_.Read("CallRate.ini"), before);

  // A known vendor rewrites Caller at the end and keeps the rest as it was.
  Create({"/SYSTEM", "VENDORA"});
  const std::string after = rater_.Read("CallRate.ini");
  EXPECT_TRUE(after.starts_with("; mine\r\n[Rater]\r\nkeep = this\r\n\r\n[Caller]\r\n")) << after;
  EXPECT_EQ(Value(Caller(), "Caller"), "VENDORA");
}

// A parameter file that another user planted as a link to a file of ours gives nothing of
// that file to the one written in its place.
TEST_F(IntegrationParamFileTest, APlantedParameterFileLinkGivesUpNothing) {
  ZUV_SKIP_UNLESS_ROOT("makes links of another user");
  const std::string secret = rater_.Base("own/secret.ini");
  rater_.Write("../own/secret.ini", "[Account]\r\nhash=5f4dcc3b5aa765d6\r\n");
  ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
  testsupport::PlantLink(secret, ParamFile());
  Create({"/SYSTEM", "VENDORA"});
  const std::string written = rater_.Read("CallRate.ini");
  EXPECT_EQ(written.find("5f4dcc3b5aa765d6"), std::string::npos) << written;
  EXPECT_EQ(written.find("[Account]"), std::string::npos) << written;
  EXPECT_TRUE(written.starts_with("[Caller]\r\n")) << written;
  EXPECT_EQ(Value(Caller(), "Caller"), "VENDORA");
  EXPECT_EQ(testsupport::EntryKind(ParamFile()), S_IFREG);
  EXPECT_EQ(rater_.Read("../own/secret.ini"), "[Account]\r\nhash=5f4dcc3b5aa765d6\r\n");
}

}  // namespace
}  // namespace zuv
