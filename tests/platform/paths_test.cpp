/*
 * Tests the path helpers of the platform layer. The string functions split, join and normalize
 * paths that mix backslash and slash separators with drive letters. HostPath maps those paths onto
 * real host folders, which TempDir creates and fills in each test. The fixture makes a fresh
 * temporary folder the current folder, so relative lookups resolve inside it, and its destructor
 * moves back to the previous folder. ScopedEnv sets or clears the drive, data and temporary folder
 * variables for one scope and restores them when that scope ends.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"
#include "support/file_modes.h"
#include "support/temp_dir.h"

namespace {

using namespace platform;
using testsupport::ScopedEnv;
using testsupport::TempDir;

// stat follows symbolic links; a missing path or any entry that is not a directory gives false.
bool IsFolder(const std::string& hostPath) {
  struct stat info;
  return stat(hostPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

using testsupport::ModeOf;
using testsupport::ScopedUmask;

// Each path splits at its last '/' or '\\', or at the drive colon when no separator follows it. So
// "C:name.ini" has the folder "C:". ExtractFileDir keeps the trailing separator only for a root
// such as "C:\\" or "\\". A dot before the last separator is not an extension ("a.b\\c"), and a
// leading dot is one (".bashrc" is all extension).
TEST(PathText, SplittingAtTheLastSeparatorOrDriveColon) {
  struct Case {
    const char* path;
    const char* filePath;
    const char* fileDir;
    const char* fileName;
    const char* fileExt;
  };
  const Case cases[] = {
      {"C:\\x\\y.txt", "C:\\x\\", "C:\\x", "y.txt", ".txt"},
      {"/tmp/a/b.tar.gz", "/tmp/a/", "/tmp/a", "b.tar.gz", ".gz"},
      {"dir/sub\\name", "dir/sub\\", "dir/sub", "name", ""},
      {"C:name.ini", "C:", "C:", "name.ini", ".ini"},
      {"C:\\", "C:\\", "C:\\", "", ""},
      {"\\file", "\\", "\\", "file", ""},
      {"a.b\\c", "a.b\\", "a.b", "c", ""},
      {"plain", "", "", "plain", ""},
      {".bashrc", "", "", ".bashrc", ".bashrc"},
      {"", "", "", "", ""},
  };
  // Streaming c.path labels each failure with the case that caused it.
  for (const Case& c : cases) {
    EXPECT_EQ(ExtractFilePath(c.path), c.filePath) << c.path;
    EXPECT_EQ(ExtractFileDir(c.path), c.fileDir) << c.path;
    EXPECT_EQ(ExtractFileName(c.path), c.fileName) << c.path;
    EXPECT_EQ(ExtractFileExt(c.path), c.fileExt) << c.path;
  }
}

// Only the text after the last dot of the name part is replaced or removed. The dot in the folder
// "p.d" is left alone, and a name without a dot simply gains the new extension.
TEST(PathText, ChangeFileExt) {
  EXPECT_EQ(ChangeFileExt("a.txt", ".xml"), "a.xml");
  EXPECT_EQ(ChangeFileExt("a", ".xml"), "a.xml");
  EXPECT_EQ(ChangeFileExt("a.txt", ""), "a");
  EXPECT_EQ(ChangeFileExt("C:\\p.d\\Upvex.exe", ".log"), "C:\\p.d\\Upvex.log");
  EXPECT_EQ(ChangeFileExt("C:\\p.d\\Upvex", ".log"), "C:\\p.d\\Upvex.log");
  EXPECT_EQ(ChangeFileExt("/x/a.b.c", ".show"), "/x/a.b.show");
}

// A drive needs a letter followed by a colon, so "1:" is no drive. A drive with a relative rest,
// such as "C:x", still counts as absolute.
TEST(PathText, SeparatorsAndDrives) {
  EXPECT_TRUE(IsPathSeparator('\\'));
  EXPECT_TRUE(IsPathSeparator('/'));
  EXPECT_FALSE(IsPathSeparator(':'));
  EXPECT_TRUE(HasDriveLetter("c:"));
  EXPECT_TRUE(HasDriveLetter("Z:\\x"));
  EXPECT_FALSE(HasDriveLetter("1:\\x"));
  EXPECT_FALSE(HasDriveLetter("C"));
  EXPECT_TRUE(IsAbsolutePath("/x"));
  EXPECT_TRUE(IsAbsolutePath("\\x"));
  EXPECT_TRUE(IsAbsolutePath("C:x"));
  EXPECT_FALSE(IsAbsolutePath("x/y"));
  EXPECT_FALSE(IsAbsolutePath(""));

  // Backslash is preferred when the path has a drive or contains a backslash, otherwise '/'. A
  // separator is added only when neither kind already ends the path, which is why "C:\\x/" comes
  // back unchanged.
  EXPECT_EQ(PreferredSeparator("C:"), '\\');
  EXPECT_EQ(PreferredSeparator("a\\b"), '\\');
  EXPECT_EQ(PreferredSeparator("/tmp/x"), '/');
  EXPECT_EQ(IncludeTrailingPathDelimiter("C:\\x"), "C:\\x\\");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/tmp/x"), "/tmp/x/");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/tmp/x/"), "/tmp/x/");
  EXPECT_EQ(IncludeTrailingPathDelimiter("C:\\x/"), "C:\\x/");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("C:\\x\\"), "C:\\x");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/tmp/x/"), "/tmp/x");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/tmp/x"), "/tmp/x");
}

// Runs a test in a fresh folder as the current folder and restores the previous one.
class PathsInTempDir : public ::testing::Test {
 protected:
  // The previous folder is read here, before SetUp changes it, so the destructor can return to it;
  // the result of chdir is ignored there.
  PathsInTempDir() : previous_(GetCurrentDir()) {}
  ~PathsInTempDir() override { (void)chdir(previous_.c_str()); }
  void SetUp() override { ASSERT_TRUE(SetCurrentDir(temp_.Path())); }
  // temp_.Path() ends with a separator, while GetCurrentDir returns none, so Root drops the last
  // character to compare the two.
  std::string Root() const { return temp_.Path().substr(0, temp_.Path().size() - 1); }

  TempDir temp_;

 private:
  std::string previous_;
};

// Relative names are joined to the current folder with '/'. "." and ".." steps are collapsed for
// either separator, but the kept separators stay as written, as in "/b\\c.ini". A ".." above a
// drive root stays at the root, doubled separators merge, "c:x" gains a backslash after the colon,
// and empty input stays empty.
TEST_F(PathsInTempDir, CurrentFolderAndExpandFileName) {
  EXPECT_EQ(GetCurrentDir(), Root());
  EXPECT_EQ(ExpandFileName("a.txt"), Root() + "/a.txt");
  EXPECT_EQ(ExpandFileName("sub\\..\\b\\.\\c.ini"), Root() + "/b\\c.ini");
  // One ".." cancels "x" and the second climbs above Root, so the result lies in Root's parent.
  EXPECT_EQ(ExpandFileName("./x/../../y"), ExtractFileDir(Root()) + "/y");
  EXPECT_EQ(ExpandFileName("C:\\a\\..\\..\\b\\"), "C:\\b\\");
  EXPECT_EQ(ExpandFileName("C:\\a\\b\\.."), "C:\\a");
  EXPECT_EQ(ExpandFileName("C:\\a\\\\b"), "C:\\a\\b");
  EXPECT_EQ(ExpandFileName("c:x"), "c:\\x");
  EXPECT_EQ(ExpandFileName("/a/./b/../c"), "/a/c");
  EXPECT_EQ(ExpandFileName(""), "");

  // A failed change of folder leaves the current folder where it was.
  EXPECT_FALSE(SetCurrentDir(temp_.Path("missing")));
  EXPECT_EQ(GetCurrentDir(), Root());
}

// ZUV_DRIVE_C names the host folder for drive C, and the drive letter matches in either case.
// Backslashes become '/'; a bare "C:" maps to the folder with no trailing separator, while "C:\\"
// keeps one.
TEST_F(PathsInTempDir, DriveLettersMapToTheDriveFolder) {
  ScopedEnv drive("ZUV_DRIVE_C", temp_.Path().c_str());
  EXPECT_EQ(DriveFolder('c'), Root());
  EXPECT_EQ(DriveFolder('C'), Root());
  EXPECT_EQ(HostPath("C:\\Windows\\win.ini"), Root() + "/Windows/win.ini");
  EXPECT_EQ(HostPath("c:/x"), Root() + "/x");
  EXPECT_EQ(HostPath("C:"), Root());
  EXPECT_EQ(HostPath("C:\\"), Root() + "/");

  // Once the file exists, an upper-case spelling resolves to the stored spelling of each step.
  temp_.Write("Windows/win.ini", "[x]");
  EXPECT_EQ(HostPath("C:\\WINDOWS\\WIN.INI"), Root() + "/Windows/win.ini");
}

// With ZUV_DRIVE_D unset, drive D maps to "drive_d" inside the maker folder. MakerDataFolder is
// the data home plus a fixed subfolder with a trailing '/', and calling it creates that folder on
// disk.
TEST_F(PathsInTempDir, DefaultDriveFolderIsInTheMakerFolder) {
  ScopedEnv data("XDG_DATA_HOME", temp_.Path().c_str());
  ScopedEnv noDrive("ZUV_DRIVE_D", nullptr);
  EXPECT_EQ(LocalAppDataFolder(), temp_.Path());
  EXPECT_EQ(MakerDataFolder(), temp_.Path() + "Harwelt Software/");
  EXPECT_TRUE(IsFolder(temp_.Path() + "Harwelt Software"));
  EXPECT_EQ(DriveFolder('D'), temp_.Path() + "Harwelt Software/drive_d");
  EXPECT_EQ(HostPath("d:\\zuvrate\\x.dat"), temp_.Path() + "Harwelt Software/drive_d/zuvrate/x.dat");
}

// Under umask 022 a plain mkdir would give 0755. Every level created here, the parents "a" and
// "a/b" included, must end at 0700.
TEST_F(PathsInTempDir, MakerFolderCreatedWithItsParentsForItsOwnerOnly) {
  ScopedUmask mask(022);
  const std::string deep = temp_.Path() + "a/b";
  ScopedEnv data("XDG_DATA_HOME", deep.c_str());
  EXPECT_EQ(MakerDataFolder(), deep + "/Harwelt Software/");
  EXPECT_TRUE(IsFolder(deep + "/Harwelt Software"));
  for (const std::string& folder : {temp_.Path() + "a", deep, deep + "/Harwelt Software"})
    EXPECT_EQ(ModeOf(folder), 0700u) << folder;
}

// Both folders exist before the variables point at them, so MakerDataFolder creates the maker
// folder inside "share". "link" is a symbolic link to "share".
TEST_F(PathsInTempDir, PrivateLocationsAreTheMakerFolderAndTheTemporaryFolder) {
  const std::string data = temp_.Path() + "share";
  const std::string tmp = temp_.Path() + "tmp";
  ASSERT_EQ(mkdir(data.c_str(), 0755), 0);
  ASSERT_EQ(mkdir(tmp.c_str(), 0755), 0);
  ASSERT_EQ(symlink(data.c_str(), (temp_.Path() + "link").c_str()), 0);
  ScopedEnv dataEnv("XDG_DATA_HOME", data.c_str());
  ScopedEnv tmpEnv("TMPDIR", tmp.c_str());
  const std::string maker = MakerDataFolder();
  struct Case {
    std::string path;
    bool isPrivate;
  };
  // Paths inside the maker folder count as private, including one reached through the link. A
  // sibling whose name only begins like the maker folder does not count. In TMPDIR only entries
  // directly inside it count; the folder itself and deeper paths do not, and neither does empty
  // input.
  for (const Case& c : {Case{maker, true},
                        Case{maker + "Upvexu.xml", true},
                        Case{maker + "drive_c/Windows/win.ini", true},
                        Case{temp_.Path() + "link/Harwelt Software/HKEY_CURRENT_USER.reg", true},
                        Case{data + "/Harwelt Software Other/x", false},
                        Case{data + "/other.xml", false},
                        Case{tmp + "/ZUV1A.htm", true},
                        Case{tmp + "/", false},
                        Case{tmp + "/Rater/Data/Upvexa.xml", false},
                        Case{temp_.Path() + "Data/Upvexa.xml", false},
                        Case{"", false}}) {
    EXPECT_EQ(IsPrivateLocation(c.path), c.isPrivate) << c.path;
  }
}

// Each existing step is matched against the folder's entries ignoring case, and the host spelling
// is returned with '/' separators.
TEST_F(PathsInTempDir, ComponentsFoundWithoutRegardToCase) {
  temp_.Write("Data/Upvex.xml", "<x/>");
  temp_.Write("exact/Exact.txt", "1");
  temp_.Write("exact/EXACT.TXT", "2");
  const std::string root = temp_.Path();
  EXPECT_EQ(HostPath(root + "DATA\\UPVEX.XML"), root + "Data/Upvex.xml");
  EXPECT_EQ(HostPath(root + "data/upvex.xml"), root + "Data/Upvex.xml");
  // An exact name is preferred to one that differs only in case.
  EXPECT_EQ(HostPath(root + "exact/EXACT.TXT"), root + "exact/EXACT.TXT");
  EXPECT_EQ(HostPath(root + "exact/Exact.txt"), root + "exact/Exact.txt");
  // New names keep their spelling; below a missing folder nothing is looked up.
  EXPECT_EQ(HostPath(root + "DATA\\New.xml"), root + "Data/New.xml");
  // "none" does not exist, so it and every step below it keep the requested spelling.
  EXPECT_EQ(HostPath(root + "none\\DATA\\x"), root + "none/DATA/x");
  EXPECT_EQ(HostPath(root + "DATA\\"), root + "Data/");
  // Relative paths resolve in the current folder.
  EXPECT_EQ(HostPath("data\\UPVEX.xml"), "Data/Upvex.xml");
  // The ".." step is kept rather than collapsed, yet "Exact" after it is still matched ignoring
  // case to "exact" in the current folder, and the result stays relative.
  EXPECT_EQ(HostPath("DATA/../Exact"), "Data/../exact");
  EXPECT_EQ(HostPath(""), "");
}

// The command line reads a Latin-1 name as its Windows-1252 characters; the mapping finds the
// file those bytes name. A reading that two entries share finds neither of them.
TEST_F(PathsInTempDir, NamesThatAreNotUtf8FoundByTheirWindows1252Reading) {
  const std::string root = temp_.Path();
  temp_.Write("agency/M\xFCller.txt", "1");          // "Müller" in Latin-1
  temp_.Write("r\xE9sum\xE9/Notes \x80.txt", "2");  // folder and name, the euro sign 0x80
  // These two entries share one reading, so asking for that reading matches neither of them and
  // keeps the requested spelling.
  temp_.Write("twice/caf\xE9\xE9", "3");
  temp_.Write("twice/caf\xC3\xA9\xE9", "4");         // UTF-8 e-acute, then a Latin-1 one
  // One entry matches the requested reading exactly; the other, stored in UTF-8, differs from it
  // only in letter case.
  temp_.Write("both/na\xEFve.txt", "5");
  temp_.Write("both/NA\xC3\xAFVE.TXT", "6");          // UTF-8, differs only in case
  struct Case {
    std::string asText;
    std::string found;
  };
  const Case cases[] = {
      {"agency/M\xC3\xBCller.txt", "agency/M\xFCller.txt"},
      {"AGENCY/m\xC3\xBCLLER.TXT", "agency/M\xFCller.txt"},
      {"r\xC3\xA9sum\xC3\xA9/Notes \xE2\x82\xAC.txt", "r\xE9sum\xE9/Notes \x80.txt"},
      // Ambiguous: both entries read as the same text.
      {"twice/caf\xC3\xA9\xC3\xA9", "twice/caf\xC3\xA9\xC3\xA9"},
      // The exact reading comes before a name that differs in case.
      {"both/na\xC3\xAFve.txt", "both/na\xEFve.txt"},
      {"both/NA\xC3\xAFVE.TXT", "both/NA\xC3\xAFVE.TXT"},
      // A new file gets its name in UTF-8, in the folder found.
      {"r\xC3\xA9sum\xC3\xA9/Neu \xC3\xBC.txt", "r\xE9sum\xE9/Neu \xC3\xBC.txt"},
  };
  // Every request and expectation is prefixed with the temporary root; the last check uses the
  // same lookup with a relative path.
  for (const Case& c : cases) EXPECT_EQ(HostPath(root + c.asText), root + c.found) << c.asText;
  EXPECT_EQ(HostPath("agency/M\xC3\xBCller.txt"), "agency/M\xFCller.txt");
}

// A step that exists under its exact name is that entry and is never looked up again, also
// when a separator follows it: a file is no folder, whatever look-alike stands beside it (in
// another letter case, or a Latin-1 name of the same reading).
TEST_F(PathsInTempDir, AStepThatExistsUnderItsExactNameIsThatEntry) {
  const std::string root = temp_.Path();
  struct Pair {
    std::string file;
    std::string folder;
  };
  const Pair pairs[] = {
      {"d", "D"},
      {"quote.txt", "QUOTE.TXT"},
      {"Data", "data"},
      {"U\xC3\x9C", "U\xDC"},  // "UÜ" in UTF-8, and a folder of the same reading in Latin-1
  };
  // Each pair is a file and a folder that HostPath would otherwise match to the same step, by
  // letter case or by reading. With a separator after the file's name, the result stays the file.
  // Every existence check and each ForceDirectories call fails rather than stepping into the
  // look-alike folder.
  for (const Pair& pair : pairs) {
    SCOPED_TRACE(pair.file);
    temp_.Write(pair.file, "file");
    temp_.Write(pair.folder + "/inside.txt", "in the folder");
    for (const std::string separator : {"/", "\\"}) {
      const std::string asFolder = root + pair.file + separator;
      EXPECT_EQ(HostPath(asFolder), root + pair.file + "/");
      EXPECT_FALSE(DirectoryExists(asFolder));
      EXPECT_FALSE(PathExists(asFolder));
      EXPECT_FALSE(FileExists(asFolder));
      EXPECT_FALSE(ForceDirectories(asFolder));
      EXPECT_FALSE(ForceDirectories(asFolder + "sub"));
      EXPECT_FALSE(FileExists(asFolder + "inside.txt"));
    }
    EXPECT_TRUE(FileExists(root + pair.file));
    EXPECT_TRUE(DirectoryExists(root + pair.folder + "/"));
    // One entry means ForceDirectories created nothing inside the real folder.
    EXPECT_EQ(ListFolder(root + pair.folder, "*").size(), 1u);  // nothing made in it
  }
}

// TempFolder adds a trailing '/' and falls back to "/tmp/" when TMPDIR is unset. Without
// XDG_DATA_HOME, LocalAppDataFolder is HOME plus ".local/share/". WindowsFolder is a fixed string.
TEST(Folders, TempAndLocalAppData) {
  {
    ScopedEnv tmp("TMPDIR", "/var/tmp");
    EXPECT_EQ(TempFolder(), "/var/tmp/");
  }
  {
    ScopedEnv tmp("TMPDIR", nullptr);
    EXPECT_EQ(TempFolder(), "/tmp/");
  }
  {
    ScopedEnv data("XDG_DATA_HOME", nullptr);
    ScopedEnv home("HOME", "/home/someone");
    EXPECT_EQ(LocalAppDataFolder(), "/home/someone/.local/share/");
  }
  EXPECT_EQ(WindowsFolder(), "C:\\Windows\\");
}

TEST(ProgramPathTest, DefaultsToTheRunningFileUntilSet) {
  // readlink does not terminate its result, hence the zeroed buffer and the size minus one.
  char exe[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
  EXPECT_EQ(ProgramPath(), exe);
  EXPECT_EQ(ProgramFolder(), ExtractFilePath(exe));

  // SetProgramPath overrides the running file for both ProgramPath and ProgramFolder; setting it
  // to empty brings back the default.
  SetProgramPath("/opt/rater/Quorin.exe");
  EXPECT_EQ(ProgramPath(), "/opt/rater/Quorin.exe");
  EXPECT_EQ(ProgramFolder(), "/opt/rater/");
  SetProgramPath("");
  EXPECT_EQ(ProgramPath(), exe);
}

}  // namespace
