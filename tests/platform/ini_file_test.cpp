/*
 * Tests MemIniFile, an INI file held in memory, and the Profile functions, which edit a file on
 * disk line by line, along with the name comparison and hash that both use. Each test writes a
 * file into a TempDir, loads it, changes it through calls such as WriteString, DeleteKey and
 * EraseSection, and saves it with UpdateFile. The bytes on disk are then compared with the exact
 * text expected, including line ends and byte-order mark. The last tests run as root: they plant a
 * link owned by another user in a shared folder and check that a write replaces the link instead
 * of writing through it.
 */
#include "platform/ini_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/exception.h"
#include "platform/ini_text.h"
#include "platform/paths.h"
#include "support/file_modes.h"
#include "support/planted_links.h"
#include "support/privileges.h"
#include "support/temp_dir.h"

namespace {

using namespace platform;
using testsupport::ScopedEnv;
using testsupport::TempDir;
using Pairs = std::vector<std::pair<std::string, std::string>>;
using Names = std::vector<std::string>;

// Writes each UTF-16 code unit as two bytes in the chosen order, with no mark. For example, unit
// 0x20AC gives 20 AC in big-endian order and AC 20 in little-endian order. A surrogate pair is
// already two units in the input, so it needs no special handling.
std::string Utf16(std::u16string_view text, bool bigEndian) {
  std::string bytes;
  for (char16_t unit : text) {
    char high = static_cast<char>(unit >> 8);
    char low = static_cast<char>(unit & 0xFF);
    bytes += bigEndian ? high : low;
    bytes += bigEndian ? low : high;
  }
  return bytes;
}

TEST(MemIniFile, ReadsAsTheClassLibraryDoes) {
  TempDir dir;
  // The text mixes CRLF, LF and bare CR line ends. It also has padding around headers, keys and
  // values, a line with no '=', a key before any header, and a header repeated in other case.
  std::string file = dir.Write("a.ini",
                               "orphan=before any section\r\n"
                               "; a comment\r\n"
                               "  [ Main ]  \r\n"
                               "  Path =  C:\\Data\\  \n"
                               "\n"
                               "Name=a=b\r"
                               "bare line\r\n"
                               "[Other]\r\n"
                               "x=1\r\n"
                               "[MAIN]\r\n"
                               "late=2");
  MemIniFile ini(file);
  EXPECT_EQ(ini.ReadSections(), (Names{"Main", "Other"}));
  EXPECT_EQ(ini.ReadString("main", "PATH", "-"), "C:\\Data\\");
  EXPECT_EQ(ini.ReadString("Main", "name", "-"), "a=b");
  EXPECT_EQ(ini.ReadString("Main", "late", "-"), "2");  // a repeated header adds to its section
  // A key before the first header belongs to no section and is dropped, as ToText also shows.
  EXPECT_EQ(ini.ReadString("Main", "orphan", "-"), "-");
  // A line without '=' is not a key, yet ToText keeps it in its section.
  EXPECT_EQ(ini.ReadString("Main", "bare line", "-"), "-");
  EXPECT_EQ(ini.ReadString("None", "x", "dflt"), "dflt");
  EXPECT_EQ(ini.ReadSection("MAIN"), (Names{"Path", "Name", "late"}));
  EXPECT_EQ(ini.ReadSectionValues("other"), (Pairs{{"x", "1"}}));
  EXPECT_TRUE(ini.ValueExists("OTHER", "X"));
  EXPECT_FALSE(ini.ValueExists("Other", "y"));
  // A file with no mark at its start is read in the ANSI code page.
  EXPECT_EQ(ini.Encoding(), TextEncoding::Ansi);
  // Saved text uses the first spelling of each section, trimmed keys and values, CRLF line ends
  // and a blank line after every section. The later [MAIN] block is merged into [Main].
  EXPECT_EQ(ini.ToText(),
            "[Main]\r\nPath=C:\\Data\\\r\nName=a=b\r\nbare line\r\nlate=2\r\n\r\n"
            "[Other]\r\nx=1\r\n\r\n");
}

TEST(MemIniFile, WritesKeepOrderAndTakeTheNewSpelling) {
  MemIniFile ini("");
  ini.WriteString("B", "k1", "1");
  ini.WriteString("A", "k", "x");
  // Writing an existing key in another case replaces the value and also the stored key spelling,
  // as ToText shows with K1. The section keeps its first spelling, B.
  ini.WriteString("b", "K1", "one");
  ini.WriteString("B", "k2", "two");
  EXPECT_EQ(ini.ToText(), "[B]\r\nK1=one\r\nk2=two\r\n\r\n[A]\r\nk=x\r\n\r\n");

  ini.DeleteKey("b", "K1");
  EXPECT_FALSE(ini.ValueExists("B", "k1"));
  ini.EraseSection("a");
  EXPECT_EQ(ini.ReadSections(), (Names{"B"}));
  ini.DeleteKey("B", "k2");
  EXPECT_FALSE(ini.SectionExists("B"));  // no key left
  // AddSection makes a section that exists with no keys, unlike the one emptied by DeleteKey.
  ini.AddSection("Empty");
  EXPECT_EQ(ini.ReadSections(), (Names{"B", "Empty"}));
  ini.Clear();
  EXPECT_EQ(ini.ToText(), "");
}

TEST(IniNames, CompareWithoutRegardToCaseAndHashAlike) {
  struct Case {
    std::string_view a, b;
    bool same;
  };
  const Case cases[] = {
      {"Caller", "CALLER", true},
      {"caller", "Caller", true},
      {"Caller", "Callers", false},
      {"Caller", "Callex", false},
      {"", "", true},
      {"", "A", false},
      {"Rate [1]", "RATE [1]", true},
      {"\u00c4rger", "\u00e4RGER", true},           // other letters by their Unicode mapping
      {"\u017fection", "SECTION", true},           // long s upper-cases to S: lengths differ
      {"\u00c4rger", "Arger", false},
      {"M\u00fcller", "M\u00dcLLER", true},
  };
  // Each pair is checked in both orders. Names that compare equal must also hash alike, so that an
  // index by hash finds a section under any spelling.
  for (const Case& c : cases) {
    EXPECT_EQ(SameIniName(c.a, c.b), c.same) << c.a << " | " << c.b;
    EXPECT_EQ(SameIniName(c.b, c.a), c.same) << c.b << " | " << c.a;
    if (c.same) {
      EXPECT_EQ(IniNameHash(c.a), IniNameHash(c.b)) << c.a << " | " << c.b;
    }
  }
}

// Sections are found through an index by name; every change of the file keeps it in step.
TEST(MemIniFile, SectionsAreFoundAfterEveryChange) {
  std::string text;
  // 3000 sections make the lookups go through the index. The tail repeats a header in other case
  // and adds two headers that match only through Unicode case mapping.
  for (int i = 0; i < 3000; ++i)
    text += "[Section " + std::to_string(i) + "]\r\nk=" + std::to_string(i) + "\r\n";
  text += "[SECTION 7]\r\nlate=7\r\n[\u017fpecial]\r\na=1\r\n[SPECIAL]\r\nb=2\r\n";
  MemIniFile ini("");
  ini.SetText(text);
  const Names sections = ini.ReadSections();
  // 3000 numbered sections plus the long-s section. SECTION 7 and SPECIAL add keys to earlier
  // sections instead of making new ones.
  ASSERT_EQ(sections.size(), 3001u);
  EXPECT_EQ(sections[2999], "Section 2999");
  EXPECT_EQ(sections[3000], "\u017fpecial");  // a later header in other case adds to the first
  EXPECT_EQ(ini.ReadSection("section 7"), (Names{"k", "late"}));
  EXPECT_EQ(ini.ReadSection("Special"), (Names{"a", "b"}));
  EXPECT_EQ(ini.ReadString("SECTION 2500", "K", "-"), "2500");

  // After an erase the index must no longer find that section, while the section after it is still
  // found.
  ini.EraseSection("section 1000");
  EXPECT_FALSE(ini.ValueExists("Section 1000", "k"));
  EXPECT_EQ(ini.ReadString("Section 1001", "k", "-"), "1001");
  ini.WriteString("SECTION 1000", "k", "again");  // comes back at the end, as written now
  EXPECT_EQ(ini.ReadSections().back(), "SECTION 1000");
  EXPECT_EQ(ini.ReadString("section 1000", "k", "-"), "again");
  // A section that already exists under another spelling is not added again, so the count stays at
  // 3001.
  ini.AddSection("section 1000");
  EXPECT_EQ(ini.ReadSections().size(), 3001u);

  // Clear must empty the index as well, so a name from the old text does not resolve once new text
  // is set.
  ini.Clear();
  EXPECT_FALSE(ini.ValueExists("Section 1", "k"));
  ini.SetText("[Section 1]\r\nk=new\r\n");
  EXPECT_EQ(ini.ReadString("section 1", "k", "-"), "new");
  EXPECT_EQ(ini.ReadString("Section 2", "k", "-"), "-");
}

TEST(MemIniFile, AValueCannotAddLinesToTheFile) {
  MemIniFile ini("");
  // The value holds line breaks and a header. After a round trip through ToText and SetText, no
  // new key or header may appear in Caller.
  ini.WriteString("Caller", "CommandLine", "x\r\n[Caller]\r\nCallExe=evil");
  ini.SetText(ini.ToText());
  EXPECT_EQ(ini.ReadSection("Caller"), (Names{"CommandLine"}));
  EXPECT_EQ(ini.ReadString("Caller", "CallExe", "none"), "none");
}

// One file encoding: a label for failure messages, the encoding MemIniFile should report, and the
// mark that starts the file.
struct EncodingCase {
  const char* name;
  TextEncoding encoding;
  std::string bom;
};

TEST(MemIniFile, KeepsTheEncodingOfItsFile) {
  const std::u16string text = u"[Stadt]\r\nName=Z\u00fcrich \u20ac \U0001F600\r\n";
  const EncodingCase cases[] = {
      {"utf8", TextEncoding::Utf8, "\xEF\xBB\xBF"},
      {"utf16le", TextEncoding::Utf16LE, "\xFF\xFE"},
      {"utf16be", TextEncoding::Utf16BE, "\xFE\xFF"},
  };
  for (const EncodingCase& c : cases) {
    TempDir dir;
    // The UTF-8 body is the text as literal bytes; the UTF-16 bodies are built by Utf16 in the
    // byte order of the case.
    std::string body = c.encoding == TextEncoding::Utf8
                           ? std::string("[Stadt]\r\nName=Z\u00fcrich \u20ac \U0001F600\r\n")
                           : Utf16(text, c.encoding == TextEncoding::Utf16BE);
    std::string file = dir.Write("e.ini", c.bom + body);
    MemIniFile ini(file);
    EXPECT_EQ(ini.Encoding(), c.encoding) << c.name;
    EXPECT_EQ(ini.ReadString("stadt", "name", ""), "Z\u00fcrich \u20ac \U0001F600") << c.name;
    ini.WriteString("Stadt", "Land", "\u00d6sterreich");
    // UpdateFile writes in the encoding the file was read in, mark included, as the reload and the
    // byte comparison check.
    ini.UpdateFile();

    MemIniFile again(file);
    EXPECT_EQ(again.Encoding(), c.encoding) << c.name;
    EXPECT_EQ(again.ReadString("Stadt", "Land", ""), "\u00d6sterreich") << c.name;
    std::string expected = std::string("[Stadt]\r\nName=Z\u00fcrich \u20ac \U0001F600\r\nLand=\u00d6sterreich\r\n\r\n");
    if (c.encoding == TextEncoding::Utf8) {
      EXPECT_EQ(dir.Read("e.ini"), c.bom + expected) << c.name;
    } else {
      std::u16string expected16 = u"[Stadt]\r\nName=Z\u00fcrich \u20ac \U0001F600\r\nLand=\u00d6sterreich\r\n\r\n";
      EXPECT_EQ(dir.Read("e.ini"), c.bom + Utf16(expected16, c.encoding == TextEncoding::Utf16BE)) << c.name;
    }
  }
}

TEST(MemIniFile, ReadsAndWritesAnsiWithoutAMark) {
  TempDir dir;
  std::string file = dir.Write("ansi.ini", "[S]\r\nPrice=5 \x80\r\nName=M\xFCller\r\n");
  MemIniFile ini(file);
  EXPECT_EQ(ini.ReadString("S", "Price", ""), "5 \u20ac");
  EXPECT_EQ(ini.ReadString("S", "Name", ""), "M\u00fcller");
  // The code page can hold the first character as one byte but not the second, which is written as
  // '?'.
  ini.WriteString("S", "Other", "\u00e9\u4e2d");  // a character the code page cannot hold
  ini.UpdateFile();
  EXPECT_EQ(dir.Read("ansi.ini"), "[S]\r\nPrice=5 \x80\r\nName=M\xFCller\r\nOther=\xE9?\r\n\r\n");
}

TEST(MemIniFile, AMissingFileIsEmptyAndCreatedOnUpdate) {
  TempDir dir;
  // A path that does not exist loads as an empty file instead of failing.
  MemIniFile ini(dir.Path("new.ini"));
  EXPECT_TRUE(ini.ReadSections().empty());
  ini.WriteString("A", "b", "c");
  ini.UpdateFile();
  EXPECT_EQ(dir.Read("new.ini"), "[A]\r\nb=c\r\n\r\n");
}

TEST(MemIniFile, MalformedFilesRaiseAFileError) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string bytes;
  };
  // Each file breaks its encoding in a different way: an odd byte count after a UTF-16 mark, a
  // high surrogate with nothing after it, a low surrogate first, and invalid UTF-8 after a UTF-8
  // mark.
  const Case cases[] = {
      {"odd.ini", "\xFF\xFE[\0A\0]\0x"},
      {"unpaired.ini", std::string("\xFF\xFE[\0A\0]\0\x00\xD8", 10)},
      {"lone-low.ini", std::string("\xFE\xFF\xDC\x00\x00[", 6)},
      {"badutf8.ini", "\xEF\xBB\xBF[A]\r\nk=\xC3\x28\r\n"},
  };
  for (const Case& c : cases) {
    std::string file = dir.Write(c.name, c.bytes);
    try {
      MemIniFile ini(file);
      ADD_FAILURE() << c.name << " was read";
    } catch (const FileError& error) {
      // The error message must name the file.
      EXPECT_NE(std::string(error.what()).find(c.name), std::string::npos) << error.what();
    }
  }
  // A folder path raises the same error type.
  EXPECT_THROW(MemIniFile ini(dir.Path()), FileError);  // a folder
}

TEST(MemIniFile, AFailedWriteLeavesTheOldFile) {
  TempDir dir;
  const std::string old = "[A]\r\nk=1\r\n";
  std::string file = dir.Write("keep.ini", old);
  MemIniFile ini(file);
  // A 100000-byte value makes the saved file far larger than the 4096-byte limit set below.
  ini.WriteString("A", "big", std::string(100000, 'x'));

  // A file-size limit makes the write fail part way, as a full disk would.
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  // Going past RLIMIT_FSIZE sends SIGXFSZ, which ends the process by default. Ignoring the signal
  // turns the overrun into a failed write that UpdateFile can report.
  sigaction(SIGXFSZ, &ignore, &previous);
  rlimit saved {};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = 4096;
  setrlimit(RLIMIT_FSIZE, &small);
  bool raised = false;
  try {
    ini.UpdateFile();
  } catch (const Exception&) {
    raised = true;
  }
  // The limit and the handler are restored before any check runs.
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &previous, nullptr);

  EXPECT_TRUE(raised);
  // Even though the write failed part way, the file on disk keeps its old content.
  EXPECT_EQ(dir.Read("keep.ini"), old);
}

TEST(Profile, BareNamesLiveInTheWindowsFolder) {
  TempDir drive;
  // Sets ZUV_DRIVE_C to the temp folder for the length of the test, so the files made below land
  // inside it.
  ScopedEnv c("ZUV_DRIVE_C", drive.Path().c_str());
  // Only a bare file name is placed in the Windows folder. A name with a backslash, a drive prefix
  // or ./ is kept as given.
  EXPECT_EQ(ProfileFilePath("corvana.ini"), WindowsFolder() + "corvana.ini");
  EXPECT_EQ(ProfileFilePath("Data\\x.ini"), "Data\\x.ini");
  EXPECT_EQ(ProfileFilePath("D:x.ini"), "D:x.ini");
  EXPECT_EQ(ProfileFilePath("./x.ini"), "./x.ini");

  std::filesystem::create_directories(HostPath(WindowsFolder()));
  EXPECT_TRUE(ProfileWriteString("zuvtest.ini", "S", "k", "v"));
  // The file name, section and key are all matched without regard to case.
  EXPECT_EQ(ProfileReadString("ZUVTEST.INI", "s", "K", ""), "v");
  EXPECT_TRUE(std::filesystem::exists(HostPath(WindowsFolder() + "zuvtest.ini")));
}

TEST(Profile, WritesKeepTheRestOfTheFile) {
  TempDir dir;
  std::string file = dir.Write("p.ini",
                               "; header comment\r\n"
                               "[One]\r\n"
                               "; about a\r\n"
                               "A = 1\r\n"
                               "\r\n"
                               "[Two]\r\n"
                               "b=2\r\n");
  EXPECT_TRUE(ProfileWriteString(file, "one", "a", "10"));
  EXPECT_TRUE(ProfileWriteString(file, "ONE", "c", "3"));
  EXPECT_TRUE(ProfileWriteString(file, "Three", "d", "4"));
  // The file is edited in place. Comments and blank lines stay, and key A keeps its spelling with
  // the spaces around '=' removed. A new key goes after the section's last key, before the blank
  // line, and a new section is appended with no blank line after it.
  EXPECT_EQ(dir.Read("p.ini"),
            "; header comment\r\n"
            "[One]\r\n"
            "; about a\r\n"
            "A=10\r\n"
            "c=3\r\n"
            "\r\n"
            "[Two]\r\n"
            "b=2\r\n"
            "[Three]\r\n"
            "d=4\r\n");
  EXPECT_EQ(ProfileReadSections(file), (Names{"One", "Two", "Three"}));
  EXPECT_EQ(ProfileReadSectionValues(file, "one"), (Pairs{{"A", "10"}, {"c", "3"}}));

  EXPECT_TRUE(ProfileWriteString(dir.Path("fresh.ini"), "S", "k", "v"));
  EXPECT_EQ(dir.Read("fresh.ini"), "[S]\r\nk=v\r\n");
  // A folder that does not exist makes the write return false instead of throwing.
  EXPECT_FALSE(ProfileWriteString(dir.Path("no/such/folder/x.ini"), "S", "k", "v"));
}

TEST(Profile, RepeatedSectionsAreListedOnceAsFirstWritten) {
  TempDir dir;
  std::string file = dir.Write("s.ini", "\xEF\xBB\xBF[A]\r\n[b]\r\nk=1\r\n[a]\r\n[B]\r\n[\u017f]\r\n[S]\r\n[C]\r\n");
  // Later [a] and [B] repeat earlier sections, and [S] repeats the long-s header through case
  // mapping, so each section is listed once, under its first spelling.
  EXPECT_EQ(ProfileReadSections(file), (Names{"A", "b", "\u017f", "C"}));
}

TEST(Profile, ReadsValuesAsWindowsDoes) {
  TempDir dir;
  std::string file = dir.Write("r.ini",
                               "[S]\r\n"
                               "quoted = \"  padded  \"\r\n"
                               "single='x'\r\n"
                               "half=\"x\r\n"
                               "folder=C:\\Data\\\r\n");
  // Double quotes around a value are removed and the padding inside them is kept. A pair of single
  // quotes is removed too, while an unmatched quote stays.
  EXPECT_EQ(ProfileReadString(file, "s", "QUOTED", ""), "  padded  ");
  EXPECT_EQ(ProfileReadString(file, "S", "single", ""), "x");
  EXPECT_EQ(ProfileReadString(file, "S", "half", ""), "\"x");
  EXPECT_EQ(ProfileReadString(file, "S", "folder", ""), "C:\\Data\\");
  EXPECT_EQ(ProfileReadString(file, "S", "missing", "dflt"), "dflt");
  EXPECT_EQ(ProfileReadString(dir.Path("missing.ini"), "S", "k", "dflt"), "dflt");
  EXPECT_TRUE(ProfileReadSections(dir.Path("missing.ini")).empty());
}

TEST(Profile, KeepsAUnicodeFileUnicode) {
  TempDir dir;
  std::string file = dir.Write("u.ini", "\xFF\xFE" + Utf16(u"[S]\r\nk=\u20ac\r\n", false));
  EXPECT_EQ(ProfileReadString(file, "S", "k", ""), "\u20ac");
  EXPECT_TRUE(ProfileWriteString(file, "S", "n", "\u00fc"));
  // A UTF-16 little-endian file stays in that encoding, mark included, after a write.
  EXPECT_EQ(dir.Read("u.ini"), "\xFF\xFE" + Utf16(u"[S]\r\nk=\u20ac\r\nn=\u00fc\r\n", false));
}

// --- Files that another user can steer

// A link that another user planted in a shared folder, aimed at a file that only we can read:
// a value written there replaces the link with a file holding nothing from its target, and an
// in-memory INI file that read the target does not write it back there.
class PlantedIniLink : public ::testing::Test {
 protected:
  // Skipped unless run as root, since making a link owned by another user needs it. The target
  // file is made readable only by its owner.
  void SetUp() override {
    ZUV_SKIP_UNLESS_ROOT("makes links of another user");
    ASSERT_EQ(chmod(secret_.c_str(), 0600), 0);
    testsupport::MakeSharedFolder(dir_.Path("shared"));
    testsupport::PlantLink(secret_, link_);
  }
  // lstat looks at the link itself without following it, so this is true only while the path is
  // still a symbolic link.
  bool LinkStands() const {
    struct stat info;
    return lstat(link_.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
  }

  TempDir dir_;
  // dir_ is declared before these members, so it is built first and can create the paths they
  // hold.
  const std::string secret_ =
      dir_.Write("own/secret.ini", "[Account]\r\nhash=5f4dcc3b5aa765d6\r\n");
  const std::string link_ = dir_.Path("shared/exchange.ini");
};

TEST_F(PlantedIniLink, AProfileWriteReadsItAsNoFile) {
  // With umask 022, a newly created file gets mode 0644, which the test expects.
  testsupport::ScopedUmask mask(022);
  // The write treats the link as no file: it replaces the link with a regular file that holds only
  // the new key and leaves the target unchanged.
  ASSERT_TRUE(ProfileWriteString(link_, "Exchange", "Quote", "Q-17"));
  EXPECT_FALSE(LinkStands());
  EXPECT_EQ(dir_.Read("shared/exchange.ini"), "[Exchange]\r\nQuote=Q-17\r\n");
  EXPECT_EQ(testsupport::ModeOf(link_), 0644u);
  EXPECT_EQ(dir_.Read("own/secret.ini"), "[Account]\r\nhash=5f4dcc3b5aa765d6\r\n");
  // Now a file of ours: the next write keeps what is in it.
  ASSERT_TRUE(ProfileWriteString(link_, "Exchange", "Premium", "120"));
  EXPECT_EQ(dir_.Read("shared/exchange.ini"), "[Exchange]\r\nQuote=Q-17\r\nPremium=120\r\n");
}

TEST_F(PlantedIniLink, AnInMemoryIniFileReadsItButDoesNotWriteItBack) {
  MemIniFile ini(link_);
  EXPECT_EQ(ini.ReadString("Account", "hash", ""), "5f4dcc3b5aa765d6");  // reading is reading
  ini.WriteString("Exchange", "Quote", "Q-17");
  try {
    // The content was read through the link, so UpdateFile must refuse to write it back there. The
    // message starts with the cannot-create text naming the path.
    ini.UpdateFile();
    ADD_FAILURE() << "written back";
  } catch (const FileError& e) {
    EXPECT_EQ(e.Message().rfind("Cannot create file \"" + link_ + "\". ", 0), 0u) << e.Message();
  }
  EXPECT_TRUE(LinkStands());
  EXPECT_EQ(dir_.Read("own/secret.ini"), "[Account]\r\nhash=5f4dcc3b5aa765d6\r\n");
  // Content set anew is its own: it may take the link's place.
  ini.SetText("[Exchange]\r\nQuote=Q-18\r\n");
  ini.UpdateFile();
  EXPECT_FALSE(LinkStands());
  // ToText adds the blank line after the section that the Profile write did not add.
  EXPECT_EQ(dir_.Read("shared/exchange.ini"), "[Exchange]\r\nQuote=Q-18\r\n\r\n");
}

}  // namespace
