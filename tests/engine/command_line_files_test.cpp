// The engine's command-line variables over a program started with arguments that name files:
// which arguments are files is the answer taken when the program started, by each argument's
// own bytes first, and files made or removed later change nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/parser.h"
#include "platform/command_line.h"
#include "platform/paths.h"
#include "support/temp_dir.h"

namespace zuv {
namespace {

namespace fs = std::filesystem;

// The program started from a folder of its own with the given arguments (as bytes), then an
// engine made, as the program makes one whenever it runs a script.
class StartedProgram : public ::testing::Test {
 protected:
  StartedProgram() : previousFolder_(platform::GetCurrentDir()), previousProgram_(platform::ProgramPath()) {}
  ~StartedProgram() override {
    (void)platform::SetCurrentDir(previousFolder_);
    platform::SetStartFolder({});
    platform::SetProcessCommandLine("prog");
    platform::SetProgramPath(previousProgram_);
  }

  void Start(std::vector<std::string> arguments) {
    ASSERT_TRUE(platform::SetCurrentDir(start_.Path()));
    std::vector<std::string> words{"/opt/rater/Quorin.exe"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    platform::InitProcess(static_cast<int>(argv.size()), argv.data());
  }
  std::unique_ptr<Tzuv_cpI> NewEngine() { return std::make_unique<Tzuv_cpI>(); }
  static std::string Var(Tzuv_cpI& engine, const std::string& name) { return engine.Parser().GetVariable(name); }

  testsupport::TempDir start_;
  testsupport::TempDir temp_;
  testsupport::ScopedEnv tmp_{"TMPDIR", temp_.Path().c_str()};
  const std::string previousFolder_;
  const std::string previousProgram_;
};

// Arguments of the pair form: one names a file at the start and is removed afterwards, the
// others name none at the start and get a file afterwards. Every engine made later, and every
// read of a parameter, sees them as they were at the start.
TEST_F(StartedProgram, FilesMadeOrRemovedAfterTheStartChangeNoParameter) {
  start_.Write("ratingtype=QZT", "agency data");
  Start({"ratingtype=QZT", "callexe=evil.sh", "carrierid=X"});
  auto first = NewEngine();
  fs::remove(start_.Path("ratingtype=QZT"));
  start_.Write("callexe=evil.sh", "#!/bin/sh\n");
  start_.Write("carrierid=X", "planted");
  (void)platform::SetCurrentDir(platform::TempFolder());  // scripts move the current folder
  auto later = NewEngine();
  for (Tzuv_cpI* engine : {first.get(), later.get()}) {
    EXPECT_EQ(Var(*engine, "Parameter_ratingtype"), "");
    EXPECT_EQ(Var(*engine, "Parameter_INDEX1"), "ratingtype=QZT");
    EXPECT_EQ(Var(*engine, "Parameter_callexe"), "evil.sh");
    EXPECT_EQ(Var(*engine, "Parameter_carrierid"), "X");
    EXPECT_EQ(engine->ResolveStatement("[GetParamByName(\"ratingtype\")]"), "");
    EXPECT_EQ(engine->ResolveStatement("[GetParamByName(\"ratingtype=QZT\")]"), "1");
    EXPECT_EQ(engine->ResolveStatement("[GetParamByName(\"callexe\")]"), "evil.sh");
    EXPECT_EQ(engine->ResolveStatement("[SetParamVars()][GetVar(\"Parameter_carrierid\")]"), "X");
  }
  EXPECT_TRUE(platform::ParamNamesFile(1));
  EXPECT_FALSE(platform::ParamNamesFile(2));
  EXPECT_TRUE(platform::NamesExistingFile("ratingtype=QZT"));
  EXPECT_FALSE(platform::NamesExistingFile("callexe=evil.sh"));
}

// A file named in Latin-1 bytes beside another user's file of the same name in UTF-8: the
// argument names the file of its own bytes, so its pair form sets no variable, and reading
// it by the parameter's text reads that file.
TEST_F(StartedProgram, AnArgumentInLatin1BytesNamesTheFileOfThoseBytes) {
  start_.Write("ratingtype=Q\xDC" "T", "agency data");
  start_.Write("ratingtype=Q\xC3\x9C" "T", "planted data");
  const std::string latin1Only = "callexe=\xE9vil.sh";  // only its UTF-8 look-alike exists
  start_.Write("callexe=\xC3\xA9vil.sh", "planted");
  Start({"ratingtype=Q\xDC" "T", latin1Only});
  auto engine = NewEngine();
  EXPECT_EQ(Var(*engine, "Parameter_ratingtype"), "");
  EXPECT_EQ(Var(*engine, "Parameter_INDEX1"), "ratingtype=Q\xC3\x9C" "T");
  const std::string data = engine->ResolveStatement("[LoadFromFile(\"" + start_.Path() + "ratingtype=Q\xC3\x9C" "T\")]");
  EXPECT_EQ(data, "agency data");
  // No file of its own bytes: its text finds the look-alike, as the path mapping finds names.
  EXPECT_EQ(Var(*engine, "Parameter_callexe"), "");
}

}  // namespace
}  // namespace zuv
