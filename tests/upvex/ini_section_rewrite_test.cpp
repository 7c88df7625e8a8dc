/*
 * Checks the section rewrite on text and on disk. The named section is removed wherever it
 * appears, in any case and in every block, and the new entries are written as one section at the
 * end, after a blank line. Every other line stays byte for byte. Other cases cover line breaks
 * inside keys or values, bytes that are not UTF-8, keeping a file's ANSI, UTF-8 or UTF-16
 * encoding, failures that leave the old file as it was, and a planted link that is replaced by a
 * regular file instead of being followed.
 */
#include "upvex/ini_section_rewrite.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/exception.h"
#include "platform/ini_file.h"
#include "support/file_modes.h"
#include "support/pipe_wait.h"
#include "support/planted_links.h"
#include "support/privileges.h"
#include "support/temp_dir.h"

namespace zuv {
namespace {

using testsupport::TempDir;

// Each entry is written as key, '=' and value, so this key with an empty value becomes the
// comment-like line in kCallerText with one more '=' at its end.
const TIniEntries kCaller = {{"; ===== fyi ====", ""}, {"Caller", "VENDORA"}, {"File", "x.txt"}};
constexpr const char* kCallerText = "[Caller]\r\n; ===== fyi =====\r\nCaller=VENDORA\r\nFile=x.txt\r\n\r\n";

TEST(IniSectionRewriteTest, OtherSectionsStayLineForLine) {
  struct Case {
    const char* name;
    std::string before;
    std::string after;
  };
  const std::string caller = kCallerText;
  // The expected results show how the new section is attached. Text without a final line end first
  // gets one, then a CRLF blank line. Text with LF-only line ends keeps them. An empty text gets
  // the section with nothing before it.
  const Case cases[] = {
      {"empty file", "", caller},
      {"comments, spacing and a preamble are kept",
       "; rater settings\r\nloose line\r\n[Rater]\r\n  Path = C:\\Rater  \r\n\r\n; next\r\n[Other]\nx=1\n",
       "; rater settings\r\nloose line\r\n[Rater]\r\n  Path = C:\\Rater  \r\n\r\n; next\r\n[Other]\nx=1\n"
       "\r\n" + caller},
      {"the old section goes wherever it stood, in any case, every block of it",
       "[caller]\r\nold=1\r\n\r\n[Rater]\r\na=1\r\n\r\n[CALLER]\r\nolder=2\r\n",
       "[Rater]\r\na=1\r\n\r\n" + caller},
      {"comments right above the next header stay with it",
       "[Caller]\r\nold=1\r\n; belongs to Caller\r\nold=2\r\n\r\n; about Rater\r\n[Rater]\r\na=1\r\n",
       "; about Rater\r\n[Rater]\r\na=1\r\n\r\n" + caller},
      {"a last line without a line end", "[Rater]\r\na=1", "[Rater]\r\na=1\r\n\r\n" + caller},
      {"a header with a comment after it is a header, as the profile reader takes it",
       "[Caller] ; old\r\nFile=old.txt\r\n[Rater] ; note\r\na=1\r\n",
       "[Rater] ; note\r\na=1\r\n\r\n" + caller},
      {"so is a header without its closing bracket",
       "[Rater]\r\na=1\r\n  [ caller \r\nFile=old.txt\r\n", "[Rater]\r\na=1\r\n\r\n" + caller},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RewriteIniSectionText(c.before, "Caller", kCaller), c.after) << c.name;
}

TEST(IniSectionRewriteTest, RewritingTwiceChangesNothingMore) {
  // The appended section is found and removed again, and the same blank line and section are added
  // back, so a second pass gives the same bytes.
  const std::string once = RewriteIniSectionText("[Rater]\r\na=1\r\n", "Caller", kCaller);
  EXPECT_EQ(RewriteIniSectionText(once, "Caller", kCaller), once);
}

TEST(IniSectionRewriteTest, LineBreaksInValuesCannotAddLines) {
  const std::string text =
      RewriteIniSectionText("", "Caller", {{"Name\r\n[Evil]", "a\r\nInjected=1"}});
  // Each CR and each LF in a key or value becomes a space, so "Name\r\n[Evil]" turns into "Name
  // [Evil]" with two spaces, and no new header or key line can appear.
  EXPECT_EQ(text, "[Caller]\r\nName  [Evil]=a  Injected=1\r\n\r\n");
}

// Bytes that are not UTF-8 (a Latin-1 file name from the command line) are written as their
// Windows-1252 characters: the file reads back in every encoding.
TEST(IniSectionRewriteTest, BytesThatAreNotUtf8AreConverted) {
  EXPECT_EQ(RewriteIniSectionText("", "Caller", {{"File", "caf\xE9.txt"}}),
            "[Caller]\r\nFile=caf\xC3\xA9.txt\r\n\r\n");
  TempDir dir;
  // The file starts with a UTF-8 byte-order mark, so the converted value is stored as UTF-8 and
  // reads back as the same two bytes as the text result above.
  const std::string file = dir.Write("CallRate.ini", "\xEF\xBB\xBF[Rater]\r\na=1\r\n");
  RewriteIniSection(file, "Caller", {{"File", "caf\xE9.txt"}});
  EXPECT_EQ(platform::MemIniFile(file).ReadString("Caller", "File", ""), "caf\xC3\xA9.txt");
}

TEST(IniSectionRewriteTest, FileKeepsItsEncodingAndReadsBack) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string bytes;
    std::string expectedStart;
  };
  // Each file must keep its first bytes: the ANSI file as single bytes, the UTF-8 file with its
  // mark, and the UTF-16 file with its little-endian mark and two-byte units. The value handed in
  // is UTF-8 and must read back unchanged from all three.
  const Case cases[] = {
      {"ansi.ini", "[Rater]\r\nName=Caf\xE9\r\n", "[Rater]\r\nName=Caf\xE9\r\n"},
      {"utf8.ini", "\xEF\xBB\xBF[Rater]\r\nName=Caf\xC3\xA9\r\n", "\xEF\xBB\xBF[Rater]\r\nName=Caf\xC3\xA9\r\n"},
      {"utf16.ini", std::string("\xFF\xFE[\0R\0]\0\r\0\n\0", 12), std::string("\xFF\xFE[\0R\0]\0\r\0\n\0", 12)},
  };
  for (const Case& c : cases) {
    const std::string path = dir.Write(c.name, c.bytes);
    RewriteIniSection(path, "Caller", {{"Caller", "Caf\xC3\xA9"}});
    const std::string written = dir.Read(c.name);
    EXPECT_EQ(written.substr(0, c.expectedStart.size()), c.expectedStart) << c.name;
    const platform::MemIniFile ini(path);
    EXPECT_EQ(ini.ReadString("Caller", "Caller", ""), "Caf\xC3\xA9") << c.name;
  }
  // A new file is written in the ANSI code page.
  const std::string fresh = dir.Path("new.ini");
  RewriteIniSection(fresh, "Caller", {{"Caller", "Caf\xC3\xA9"}});
  // With no existing file to take an encoding from, the two UTF-8 bytes are stored as one ANSI
  // byte, and the file gets no mark.
  EXPECT_EQ(dir.Read("new.ini"), "[Caller]\r\nCaller=Caf\xE9\r\n\r\n");
}

TEST(IniSectionRewriteTest, UnreadableFileRaisesAndStaysAsItWas) {
  TempDir dir;
  // The mark promises UTF-8, so these bytes make the read fail; the rewrite then raises before
  // writing anything, and the file keeps its bytes.
  const std::string broken = "\xEF\xBB\xBF[Rater]\r\nName=\xFF\xFE\r\n";  // invalid UTF-8
  const std::string path = dir.Write("CallRate.ini", broken);
  EXPECT_THROW(RewriteIniSection(path, "Caller", kCaller), platform::FileError);
  EXPECT_EQ(dir.Read("CallRate.ini"), broken);

  // A folder standing at the path cannot be read as a file and raises the same error type.
  std::filesystem::create_directory(dir.Path("folder.ini"));
  EXPECT_THROW(RewriteIniSection(dir.Path("folder.ini"), "Caller", kCaller), platform::FileError);

  // A folder that cannot be written leaves the old file whole.
  const std::string locked = dir.Write("locked/CallRate.ini", "[Rater]\r\na=1\r\n");
  // Only owner read and execute are left on the folder; the rewrite must raise, and the old
  // content must still be there.
  std::filesystem::permissions(dir.Path("locked"), std::filesystem::perms::owner_read |
                                                       std::filesystem::perms::owner_exec);
  // Root passes folder permission checks, so the failure is checked only when the test does not
  // run as root.
  if (::geteuid() != 0) {  // root writes anyway
    EXPECT_THROW(RewriteIniSection(locked, "Caller", kCaller), platform::FileError);
    EXPECT_EQ(dir.Read("locked/CallRate.ini"), "[Rater]\r\na=1\r\n");
  }
  // Write permission is given back so the temporary folder can be removed afterwards.
  std::filesystem::permissions(dir.Path("locked"), std::filesystem::perms::owner_all);
}

// A parameter file that another user planted as a link to a file of ours is rewritten as no
// file: the new file holds the section alone, and the file of ours stays as it was.
TEST(IniSectionRewriteTest, APlantedLinkReadsAsNoFile) {
  ZUV_SKIP_UNLESS_ROOT("makes links of another user");
  // Fixing the umask makes the new file's mode predictable, so the 0644 checked below holds
  // whatever umask the test run started with.
  testsupport::ScopedUmask mask(022);
  TempDir dir;
  const std::string secret = dir.Write("own/secret.ini", "[Account]\r\nhash=5f4dcc3b5aa765d6\r\n");
  ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
  testsupport::MakeSharedFolder(dir.Path("rater"));
  const std::string link = dir.Path("rater/CallRate.ini");
  testsupport::PlantLink(secret, link);
  // The link's target is not read: the written text equals the one made from an empty file, and
  // the link itself is replaced by a regular file.
  RewriteIniSection(link, "Caller", kCaller);
  EXPECT_EQ(dir.Read("rater/CallRate.ini"), kCallerText);
  EXPECT_EQ(testsupport::EntryKind(link), S_IFREG);
  EXPECT_EQ(testsupport::ModeOf(link), 0644u);
  EXPECT_EQ(dir.Read("own/secret.ini"), "[Account]\r\nhash=5f4dcc3b5aa765d6\r\n");
}

}  // namespace
}  // namespace zuv
