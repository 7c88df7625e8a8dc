#include "platform/files.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/exception.h"
#include "platform/paths.h"
#include "platform/unique_fd.h"
#include "support/file_modes.h"
#include "support/pipe_wait.h"
#include "support/planted_links.h"
#include "support/temp_dir.h"
#include "support/privileges.h"

namespace {

using namespace platform;
using testsupport::ScopedEnv;
using testsupport::TempDir;

using testsupport::ModeOf;
using testsupport::ScopedUmask;

class FilesTest : public ::testing::Test {
 protected:
  std::string P(std::string_view name) const { return temp_.Path(name); }
  TempDir temp_;
};

TEST_F(FilesTest, WriteReadAppend) {
  const std::string file = P("a.bin");
  const std::string bytes("x\0y\xFF", 4);
  WriteFileBytes(file, bytes);
  EXPECT_EQ(ReadFileBytes(file), bytes);
  AppendFileBytes(file, "de");
  EXPECT_EQ(ReadFileBytes(file), bytes + "de");
  WriteFileBytes(file, "");
  EXPECT_EQ(ReadFileBytes(file), "");
  EXPECT_TRUE(FileExists(file));

  AppendFileBytes(P("new.txt"), "abc");  // created when missing
  EXPECT_EQ(temp_.Read("new.txt"), "abc");
}

TEST_F(FilesTest, ErrorsCarryThePathAsGivenAndTheSystemText) {
  const std::string missing = P("no\\such.txt");
  try {
    ReadFileBytes(missing);
    FAIL();
  } catch (const FileError& e) {
    EXPECT_EQ(e.Message(), "Cannot open file \"" + missing + "\". No such file or directory");
  }
  temp_.Write("plain", "x");
  const std::string underFile = P("plain/x.txt");
  try {
    WriteFileBytes(underFile, "1");
    FAIL();
  } catch (const FileError& e) {
    EXPECT_EQ(e.Message(), "Cannot create file \"" + underFile + "\". Not a directory");
  }
  EXPECT_THROW(AppendFileBytes(underFile, "1"), FileError);
  EXPECT_THROW(ReadFileBytes(temp_.Path()), FileError);  // a folder
}

TEST_F(FilesTest, DriveLettersAndCaseReachTheSameFile) {
  ScopedEnv drive("ZUV_DRIVE_C", temp_.Path().c_str());
  EXPECT_THROW(WriteFileBytes("C:\\Data\\Upvex.log", "1"), FileError);  // missing folder
  EXPECT_FALSE(FileExists("C:\\Data\\Upvex.log"));
  ASSERT_TRUE(ForceDirectories("C:\\Data\\"));
  WriteFileBytes("C:\\Data\\Upvex.log", "hello");
  EXPECT_EQ(temp_.Read("Data/Upvex.log"), "hello");
  EXPECT_EQ(ReadFileBytes("c:\\DATA\\UPVEX.LOG"), "hello");
  WriteFileBytes("C:\\data\\upvex.LOG", "again");  // overwrites, does not add a second file
  EXPECT_EQ(ListFolder("C:\\Data", "*").size(), 1u);
  EXPECT_EQ(temp_.Read("Data/Upvex.log"), "again");
}

TEST_F(FilesTest, AtomicWriteReplacesAndKeepsPermissions) {
  const std::string file = temp_.Write("settings.xml", "old");
  chmod(file.c_str(), 0640);
  WriteFileAtomically(file, "new contents");
  EXPECT_EQ(temp_.Read("settings.xml"), "new contents");
  EXPECT_EQ(ModeOf(file), 0640u);
  EXPECT_EQ(ListFolder(temp_.Path(), "*").size(), 1u);  // no temporary file left

  WriteFileAtomically(P("fresh.ini"), "a=1");
  EXPECT_EQ(temp_.Read("fresh.ini"), "a=1");
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(ModeOf(P("fresh.ini")), 0666u & ~mask);
}

TEST_F(FilesTest, AtomicWriteThroughALinkKeepsTheLink) {
  const std::string target = temp_.Write("real.ini", "old");
  ASSERT_EQ(symlink(target.c_str(), P("link.ini").c_str()), 0);
  WriteFileAtomically(P("link.ini"), "new");
  struct stat info;
  ASSERT_EQ(lstat(P("link.ini").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(temp_.Read("real.ini"), "new");
}

TEST_F(FilesTest, FailedAtomicWriteRaisesAndCreatesNothing) {
  temp_.Write("plain", "x");
  EXPECT_THROW(WriteFileAtomically(P("plain/settings.xml"), "new"), FileError);
  EXPECT_EQ(temp_.Read("plain"), "x");
  EXPECT_EQ(ListFolder(temp_.Path(), "*").size(), 1u);
}

TEST_F(FilesTest, AtomicWriteFailingMidwayLeavesThePreviousFileWhole) {
  const std::string file = temp_.Write("data.xml", "previous contents");
  // A file size limit makes the write itself fail, as a full disk would, even for root.
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  bool raised = false;
  try {
    WriteFileAtomically(file, std::string(4096, 'n'));
  } catch (const FileError& e) {
    raised = true;
    EXPECT_NE(e.Message().find("Cannot create file \"" + file + "\"."), std::string::npos);
  }
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_TRUE(raised);
  EXPECT_EQ(temp_.Read("data.xml"), "previous contents");
  EXPECT_EQ(ListFolder(temp_.Path(), "*").size(), 1u);
}

// --- Files written whole in folders that other users can write to

// The owner of a host path itself (a link's own owner), -1 when it cannot be read.
long OwnerOf(const std::string& hostPath) {
  struct stat info;
  return lstat(hostPath.c_str(), &info) == 0 ? static_cast<long>(info.st_uid) : -1;
}

bool IsLink(const std::string& hostPath) {
  struct stat info;
  return lstat(hostPath.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

using testsupport::kOtherUser;

// A file that is written whole lands at its own path and belongs to the one who wrote it: a
// link or a file that another user planted in a shared folder steers nothing, while the
// user's own links and files keep working as before. Every way of writing a whole file
// keeps this; a copy takes its source's mode.
TEST_F(FilesTest, WholeFileWritesIgnoreWhatOtherUsersPlanted) {
  ZUV_SKIP_UNLESS_ROOT("makes files of another user");
  ScopedUmask mask(022);
  struct Writer {
    const char* name;
    std::function<void(const std::string& path, const std::string& bytes)> write;
    bool keepsMode;  // an own file keeps its mode (a copy takes the source's)
  };
  constexpr mode_t kSourceMode = 0604;
  const std::vector<Writer> writers{
      {"WriteFileAtomically",
       [](const std::string& p, const std::string& b) { WriteFileAtomically(p, b); }, true},
      {"WriteFileBytes", [](const std::string& p, const std::string& b) { WriteFileBytes(p, b); },
       true},
      {"CopyFile",
       [](const std::string& p, const std::string& b) {
         TempDir source;
         const std::string file = source.Write("source", b);
         ASSERT_EQ(chmod(file.c_str(), kSourceMode), 0);
         ASSERT_TRUE(CopyFile(file, p, false));
       },
       false},
  };
  // Each case lays out one folder: own/ (ours, holding mine.txt, the file a planted link aims
  // at), sticky/ (1777), shared/ (0777 without the sticky bit) and theirs/ (another user's).
  struct Case {
    const char* name;
    const char* written;   // the path given to the write
    const char* lands;     // where the new contents must be
    bool staysLink;        // the path given is still a link afterwards
    mode_t mode;           // the mode the file that holds the contents has
    std::function<void(const TempDir&)> plant;
  };
  const auto link = [](const TempDir& d, const char* name, const std::string& to, uid_t owner) {
    ASSERT_EQ(symlink(to.c_str(), d.Path(name).c_str()), 0);
    ASSERT_EQ(lchown(d.Path(name).c_str(), owner, owner), 0);
  };
  const std::vector<Case> cases{
      {"a link another user planted in a sticky shared folder", "sticky/out.txt", "sticky/out.txt",
       false, 0644,
       [&](const TempDir& d) { link(d, "sticky/out.txt", d.Path("own/mine.txt"), kOtherUser); }},
      {"a planted link with a relative target", "sticky/out.txt", "sticky/out.txt", false, 0644,
       [&](const TempDir& d) { link(d, "sticky/out.txt", "../own/mine.txt", kOtherUser); }},
      {"our own link in a folder of another user", "theirs/out.txt", "theirs/out.txt", false, 0644,
       [&](const TempDir& d) { link(d, "theirs/out.txt", d.Path("own/mine.txt"), 0); }},
      {"our own link to a link another user planted", "own/chain.txt", "sticky/out.txt", true, 0644,
       [&](const TempDir& d) {
         link(d, "sticky/out.txt", d.Path("own/mine.txt"), kOtherUser);
         link(d, "own/chain.txt", "../sticky/out.txt", 0);
       }},
      {"a plain 0666 file another user planted in a shared folder", "shared/out.txt", "shared/out.txt",
       false, 0644,
       [](const TempDir& d) {
         const std::string file = d.Write("shared/out.txt", "planted");
         ASSERT_EQ(chown(file.c_str(), kOtherUser, kOtherUser), 0);
         ASSERT_EQ(chmod(file.c_str(), 0666), 0);
       }},
      {"our own link in our own folder is followed", "own/link.txt", "own/target.txt", true, 0640,
       [&](const TempDir& d) {
         ASSERT_EQ(chmod(d.Write("own/target.txt", "old").c_str(), 0640), 0);
         link(d, "own/link.txt", "target.txt", 0);
       }},
      {"our own file keeps its mode", "own/file.txt", "own/file.txt", false, 0640,
       [](const TempDir& d) { ASSERT_EQ(chmod(d.Write("own/file.txt", "old").c_str(), 0640), 0); }},
  };
  for (const Writer& writer : writers) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(writer.name) + ": " + c.name);
      TempDir d;
      const std::string mine = d.Write("own/mine.txt", "mine");
      ASSERT_EQ(chmod(mine.c_str(), 0600), 0);
      for (const auto& [folder, mode] : {std::pair{"sticky", 01777}, std::pair{"shared", 0777}}) {
        ASSERT_EQ(mkdir(d.Path(folder).c_str(), 0700), 0);
        ASSERT_EQ(chmod(d.Path(folder).c_str(), mode), 0);
      }
      ASSERT_EQ(mkdir(d.Path("theirs").c_str(), 0755), 0);
      ASSERT_EQ(chown(d.Path("theirs").c_str(), kOtherUser, kOtherUser), 0);
      c.plant(d);

      writer.write(d.Path(c.written), "new contents");
      EXPECT_EQ(d.Read(c.lands), "new contents");
      EXPECT_FALSE(IsLink(d.Path(c.lands)));
      EXPECT_EQ(OwnerOf(d.Path(c.lands)), 0);
      EXPECT_EQ(ModeOf(d.Path(c.lands)), writer.keepsMode ? c.mode : kSourceMode);
      EXPECT_EQ(IsLink(d.Path(c.written)), c.staysLink);
      EXPECT_EQ(d.Read("own/mine.txt"), "mine");
      EXPECT_EQ(ModeOf(mine), 0600u);
      // No temporary file is left beside it.
      EXPECT_EQ(ListFolder(ExtractFilePath(d.Path(c.lands)), ".*").size(), 0u);
    }
  }
}

// Adding to a file never goes through a link that another user planted either: the link
// gives way to a new file of ours. Our own links still lead to their file.
TEST_F(FilesTest, AppendsFollowOnlyOurOwnLinks) {
  ZUV_SKIP_UNLESS_ROOT("makes files of another user");
  const std::string mine = temp_.Write("mine.log", "mine\n");
  ASSERT_NO_FATAL_FAILURE(testsupport::MakeSharedFolder(P("sticky")));
  ASSERT_NO_FATAL_FAILURE(testsupport::PlantLink(mine, P("sticky/app.log")));
  AppendFileBytes(P("sticky/app.log"), "line\n");
  EXPECT_EQ(temp_.Read("mine.log"), "mine\n");
  EXPECT_FALSE(IsLink(P("sticky/app.log")));
  EXPECT_EQ(OwnerOf(P("sticky/app.log")), 0);
  EXPECT_EQ(temp_.Read("sticky/app.log"), "line\n");
  AppendFileBytes(P("sticky/app.log"), "more\n");  // now our own file, added to
  EXPECT_EQ(temp_.Read("sticky/app.log"), "line\nmore\n");

  ASSERT_EQ(symlink("mine.log", P("own.log").c_str()), 0);
  AppendFileBytes(P("own.log"), "own\n");
  EXPECT_TRUE(IsLink(P("own.log")));
  EXPECT_EQ(temp_.Read("mine.log"), "mine\nown\n");
}

// Nothing but a regular file is added to, replaced or copied onto: a folder, a pipe (read by
// someone or by nobody) or a device keeps its name, the write says why at once, and no byte
// reaches a reader at the pipe's other end. Only a write in place takes a device as it is.
TEST_F(FilesTest, WritesRefuseFoldersPipesAndDevicesAtOnce) {
  struct Writer {
    const char* name;
    std::function<void(const std::string& path)> write;
    const char* error;  // the start of the message; empty for a copy, which answers false
    bool intoDevices;   // writes in place, into a device as it is
  };
  const std::vector<Writer> writers{
      {"AppendFileBytes", [](const std::string& p) { AppendFileBytes(p, "line\n"); },
       "Cannot open file", false},
      {"WriteFileBytes", [](const std::string& p) { WriteFileBytes(p, "whole\n"); },
       "Cannot create file", true},
      {"WriteFileAtomically", [](const std::string& p) { WriteFileAtomically(p, "whole\n"); },
       "Cannot create file", false},
      {"CopyFile",
       [](const std::string& p) {
         TempDir source;
         if (!CopyFile(source.Write("source.txt", "copied\n"), p, false))
           throw FileError("(not copied)");
       },
       "", false},
  };
  struct Entry {
    const char* name;
    mode_t kind;
    const char* reason;
    bool readByTheTest;
  };
  const std::vector<Entry> entries{
      {"a pipe that nobody reads", S_IFIFO, "Not a regular file", false},
      {"a pipe that someone reads", S_IFIFO, "Not a regular file", true},
      {"a device", S_IFCHR, "Not a regular file", false},
      {"a folder", S_IFDIR, "Is a directory", false},
  };
  for (const Writer& writer : writers) {
    for (const Entry& entry : entries) {
      SCOPED_TRACE(std::string(writer.name) + " onto " + entry.name);
      TempDir d;
      const std::string path = d.Path("out.txt");
      if (entry.kind == S_IFIFO) {
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
      } else if (entry.kind == S_IFDIR) {
        ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
      } else if (mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
        continue;  // the null device's numbers; only root may make a device
      }
      const UniqueFd reader(
          entry.readByTheTest ? open(path.c_str(), O_RDONLY | O_NONBLOCK) : -1);
      const std::string message = testsupport::RunNotWaitingOnPipe(path, [&] {
        try {
          writer.write(path);
        } catch (const FileError& e) {
          return e.Message();
        }
        return std::string("(written)");
      });
      std::string expected = std::string(writer.error) + " \"" + path + "\". " + entry.reason;
      if (*writer.error == '\0') expected = "(not copied)";
      if (entry.kind == S_IFCHR && writer.intoDevices) expected = "(written)";
      EXPECT_EQ(message, expected);
      EXPECT_EQ(testsupport::EntryKind(path), entry.kind);
      if (entry.readByTheTest) {
        char byte = 0;
        EXPECT_LE(read(reader.Get(), &byte, 1), 0);  // nothing came through
      }
      EXPECT_EQ(ListFolder(d.Path(), ".*").size(), 0u);  // no temporary file left
    }
  }
}

// A read for a rewrite finds what the write that follows it finds: a missing file, the user's
// own file (also through the user's own link) and nothing at all where a link leads nowhere;
// a folder or a pipe raises at once, as every read does.
TEST_F(FilesTest, AReadForARewriteFindsTheFileTheWriteFinds) {
  const std::string own = temp_.Write("own.ini", "[own]\r\n");
  ASSERT_EQ(symlink("own.ini", P("link.ini").c_str()), 0);
  ASSERT_EQ(symlink("gone.ini", P("dangling.ini").c_str()), 0);
  ASSERT_EQ(mkfifo(P("pipe.ini").c_str(), 0600), 0);
  ASSERT_EQ(mkdir(P("folder.ini").c_str(), 0700), 0);
  EXPECT_EQ(ReadFileForRewrite(P("missing.ini")), std::nullopt);
  EXPECT_EQ(ReadFileForRewrite(P("missing/x.ini")), std::nullopt);
  EXPECT_EQ(ReadFileForRewrite(own), "[own]\r\n");
  EXPECT_EQ(ReadFileForRewrite(P("LINK.INI")), "[own]\r\n");
  EXPECT_EQ(ReadFileForRewrite(P("dangling.ini")), std::nullopt);
  EXPECT_FALSE(FileExistsForRewrite(P("missing.ini")));
  EXPECT_TRUE(FileExistsForRewrite(P("link.ini")));
  EXPECT_FALSE(FileExistsForRewrite(P("folder.ini")));
  for (const auto& [name, reason] : {std::pair{"pipe.ini", "Not a regular file"},
                                     std::pair{"folder.ini", "Is a directory"}}) {
    const std::string path = P(name);
    const std::string message = testsupport::RunNotWaitingOnPipe(P("pipe.ini"), [&path] {
      try {
        (void)ReadFileForRewrite(path);
      } catch (const FileError& e) {
        return e.Message();
      }
      return std::string("(read)");
    });
    EXPECT_EQ(message, "Cannot open file \"" + path + "\". " + reason);
  }
  // Read the ordinary way, the user's own file carries no note against writing it back.
  const FileRead read = ReadFileNotingLink(P("link.ini"));
  EXPECT_EQ(read.bytes, "[own]\r\n");
  EXPECT_EQ(read.replacedLinkAt, "");
  EXPECT_NO_THROW(CheckWriteBack(P("link.ini"), read.replacedLinkAt));
}

// Where a write replaces a link instead of following it, a read for that write finds no file,
// so nothing of the link's target can be written back. Read the ordinary way (by whoever only
// reads), the target is still read, with a note that CheckWriteBack holds against a write at
// that place, and only there.
TEST_F(FilesTest, LinksThatAWriteReplacesReadAsNoFileForTheWrite) {
  ZUV_SKIP_UNLESS_ROOT("makes links of another user");
  struct Case {
    const char* name;
    const char* path;         // the path given
    const char* replacedLink;  // the link a write there replaces
    std::function<void(const TempDir&)> plant;
  };
  const auto link = [](const TempDir& d, const char* name, const std::string& to, uid_t owner) {
    ASSERT_EQ(symlink(to.c_str(), d.Path(name).c_str()), 0);
    ASSERT_EQ(lchown(d.Path(name).c_str(), owner, owner), 0);
  };
  const std::vector<Case> cases{
      {"a link another user planted in a sticky shared folder", "sticky/exchange.ini",
       "sticky/exchange.ini",
       [&](const TempDir& d) {
         link(d, "sticky/exchange.ini", d.Path("own/secret.ini"), kOtherUser);
       }},
      {"a planted link with a relative target, named in another letter case", "sticky/EXCHANGE.INI",
       "sticky/exchange.ini",
       [&](const TempDir& d) { link(d, "sticky/exchange.ini", "../own/secret.ini", kOtherUser); }},
      {"our own link in a folder of another user", "theirs/exchange.ini", "theirs/exchange.ini",
       [&](const TempDir& d) { link(d, "theirs/exchange.ini", d.Path("own/secret.ini"), 0); }},
      {"our own link to a link another user planted", "own/chain.ini", "sticky/exchange.ini",
       [&](const TempDir& d) {
         link(d, "sticky/exchange.ini", d.Path("own/secret.ini"), kOtherUser);
         link(d, "own/chain.ini", "../sticky/exchange.ini", 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir d;
    const std::string secret = d.Write("own/secret.ini", "[Secret]\r\nhash=5f4dcc3b\r\n");
    ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
    ASSERT_EQ(mkdir(d.Path("sticky").c_str(), 0700), 0);
    ASSERT_EQ(chmod(d.Path("sticky").c_str(), 01777), 0);
    ASSERT_EQ(mkdir(d.Path("theirs").c_str(), 0755), 0);
    ASSERT_EQ(chown(d.Path("theirs").c_str(), kOtherUser, kOtherUser), 0);
    c.plant(d);
    const std::string path = d.Path(c.path);

    EXPECT_EQ(ReadFileForRewrite(path), std::nullopt);
    EXPECT_FALSE(FileExistsForRewrite(path));
    const FileRead read = ReadFileNotingLink(path);
    EXPECT_EQ(read.bytes, "[Secret]\r\nhash=5f4dcc3b\r\n");
    const std::filesystem::path link = d.Path(c.replacedLink);
    EXPECT_EQ(read.replacedLinkAt,
              (std::filesystem::canonical(link.parent_path()) / link.filename()).string());
    try {
      CheckWriteBack(path, read.replacedLinkAt);
      ADD_FAILURE() << "a write back was let through";
    } catch (const FileError& e) {
      EXPECT_EQ(e.Message().rfind("Cannot create file \"" + path + "\". ", 0), 0u) << e.Message();
    }
    EXPECT_NO_THROW(CheckWriteBack(d.Path("own/elsewhere.ini"), read.replacedLinkAt));
    // The same place named through another way to its folder is the same place.
    ASSERT_EQ(symlink(d.Path("sticky").c_str(), d.Path("alias").c_str()), 0);
    if (std::string_view(c.replacedLink).starts_with("sticky/")) {
      EXPECT_THROW(CheckWriteBack(d.Path("alias/exchange.ini"), read.replacedLinkAt), FileError);
    }
    EXPECT_EQ(d.Read("own/secret.ini"), "[Secret]\r\nhash=5f4dcc3b\r\n");
  }
  // A plain file that another user left there is what the write replaces: it is read as it is.
  TempDir d;
  ASSERT_EQ(chmod(d.Path().c_str(), 0777), 0);
  const std::string planted = d.Write("exchange.ini", "[Theirs]\r\n");
  ASSERT_EQ(chown(planted.c_str(), kOtherUser, kOtherUser), 0);
  EXPECT_EQ(ReadFileForRewrite(planted), "[Theirs]\r\n");
}

TEST_F(FilesTest, ExistenceSizeAndAge) {
  const std::string file = temp_.Write("f.txt", "12345");
  temp_.Write("d/inner", "");
  EXPECT_TRUE(FileExists(file));
  EXPECT_FALSE(DirectoryExists(file));
  EXPECT_TRUE(PathExists(file));
  EXPECT_TRUE(DirectoryExists(P("d")));
  EXPECT_FALSE(FileExists(P("d")));
  EXPECT_TRUE(PathExists(P("D")));
  EXPECT_FALSE(PathExists(P("missing")));
  EXPECT_FALSE(FileExists(""));
  EXPECT_EQ(FileSize(file), 5);
  EXPECT_FALSE(FileSize(P("missing")).has_value());
  EXPECT_FALSE(FileSize(P("d")).has_value());

  ASSERT_EQ(symlink(file.c_str(), P("link").c_str()), 0);
  EXPECT_TRUE(FileExists(P("link")));
  ASSERT_EQ(symlink(P("gone").c_str(), P("dangling").c_str()), 0);
  EXPECT_FALSE(PathExists(P("dangling")));

  // 2020-01-02 03:04:05 local time.
  std::tm local = {};
  local.tm_year = 120;
  local.tm_mon = 0;
  local.tm_mday = 2;
  local.tm_hour = 3;
  local.tm_min = 4;
  local.tm_sec = 5;
  local.tm_isdst = -1;
  const timespec times[2] = {{mktime(&local), 0}, {mktime(&local), 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  const auto age = FileAge(file);
  ASSERT_TRUE(age.has_value());
  EXPECT_NEAR(*age, EncodeDate(2020, 1, 2) + EncodeTime(3, 4, 5, 0), 1e-8);
  EXPECT_FALSE(FileAge(P("missing")).has_value());
}

TEST_F(FilesTest, DeleteRenameAndFolders) {
  const std::string file = temp_.Write("a.txt", "a");
  temp_.Write("b.txt", "b");
  EXPECT_FALSE(RenameFile(file, P("b.txt")));  // never replaces
  EXPECT_EQ(temp_.Read("b.txt"), "b");
  EXPECT_TRUE(RenameFile(file, P("c.txt")));
  EXPECT_FALSE(FileExists(file));
  EXPECT_EQ(temp_.Read("c.txt"), "a");
  EXPECT_TRUE(RenameFile(P("c.txt"), P("C.TXT")));  // only the case changes
  EXPECT_EQ(temp_.Read("C.TXT"), "a");
  EXPECT_FALSE(RenameFile(P("missing"), P("x")));

  EXPECT_TRUE(DeleteFile(P("b.txt")));
  EXPECT_FALSE(DeleteFile(P("b.txt")));

  EXPECT_TRUE(CreateDir(P("one")));
  EXPECT_FALSE(CreateDir(P("one")));
  EXPECT_FALSE(CreateDir(P("x/y")));  // one level only
  EXPECT_FALSE(DeleteFile(P("one")));  // not a file
  EXPECT_TRUE(RenameFile(P("one"), P("two")));
  EXPECT_TRUE(ForceDirectories(P("two\\three\\four")));
  EXPECT_TRUE(DirectoryExists(P("two/three/four")));
  EXPECT_TRUE(ForceDirectories(P("TWO/three")));  // already there
  EXPECT_FALSE(RemoveDir(P("two")));               // not empty
  EXPECT_TRUE(RemoveDir(P("two/three/four")));
  EXPECT_FALSE(RemoveDir(P("two/three/four")));
  temp_.Write("file", "");
  EXPECT_FALSE(ForceDirectories(P("file/sub")));
  EXPECT_THROW(ForceDirectories(""), FileError);
}

TEST_F(FilesTest, CopyFile) {
  const std::string source = temp_.Write("src.txt", "source");
  chmod(source.c_str(), 0604);
  temp_.Write("dst.txt", "target");
  EXPECT_FALSE(CopyFile(source, P("dst.txt"), true));
  EXPECT_EQ(temp_.Read("dst.txt"), "target");
  EXPECT_TRUE(CopyFile(source, P("dst.txt"), false));
  EXPECT_EQ(temp_.Read("dst.txt"), "source");
  EXPECT_TRUE(CopyFile(source, P("new.txt"), true));
  EXPECT_EQ(temp_.Read("new.txt"), "source");
  EXPECT_EQ(ModeOf(P("new.txt")), 0604u);
  EXPECT_FALSE(CopyFile(P("missing"), P("x.txt"), false));
  EXPECT_FALSE(FileExists(P("x.txt")));
  // Onto itself (here through another letter case) it fails and keeps the file.
  EXPECT_FALSE(CopyFile(source, P("SRC.TXT"), false));
  EXPECT_EQ(temp_.Read("src.txt"), "source");
}

// A copy never runs with more rights than its source gave: set-user-ID, set-group-ID and
// sticky bits come only from the user's own files, whichever way the target is written.
TEST_F(FilesTest, CopiesOfOurOwnFilesKeepTheirSpecialModeBits) {
  ScopedUmask mask(022);
  for (const mode_t mode : {mode_t{04755}, mode_t{02750}, mode_t{01755}, mode_t{0640}}) {
    SCOPED_TRACE(mode);
    TempDir d;
    const std::string source = d.Write("program", "#!/bin/sh\n");
    ASSERT_EQ(chmod(source.c_str(), mode), 0);
    ASSERT_EQ(ModeOf(source), mode);
    d.Write("existing", "old");
    EXPECT_TRUE(CopyFile(source, d.Path("new"), true));
    EXPECT_TRUE(CopyFile(source, d.Path("existing"), false));
    EXPECT_EQ(ModeOf(d.Path("new")), mode);
    EXPECT_EQ(ModeOf(d.Path("existing")), mode);
  }
  // Directly in the temporary folder a copy is its owner's alone, as every file made there.
  TempDir tmp;
  ScopedEnv tmpEnv("TMPDIR", tmp.Path().c_str());
  const std::string source = temp_.Write("page.htm", "<html/>");
  ASSERT_EQ(chmod(source.c_str(), 0644), 0);
  EXPECT_TRUE(CopyFile(source, tmp.Path("ZUVCOPY.htm"), true));
  EXPECT_EQ(ModeOf(tmp.Path("ZUVCOPY.htm")), 0600u);
}

TEST_F(FilesTest, CopiesOfAnotherUsersFilesDropSetUserIdSetGroupIdAndSticky) {
  ZUV_SKIP_UNLESS_ROOT("makes files of another user");
  ScopedUmask mask(022);
  struct Case {
    mode_t source;
    mode_t copy;
  };
  for (const Case c : {Case{04755, 0755}, Case{02755, 0755}, Case{06711, 0711}, Case{01777, 0777},
                       Case{0640, 0640}}) {
    SCOPED_TRACE(c.source);
    TempDir d;
    const std::string source = d.Write("theirs/program", "#!/bin/sh\n");
    ASSERT_EQ(chown(source.c_str(), kOtherUser, kOtherUser), 0);
    ASSERT_EQ(chmod(source.c_str(), c.source), 0);  // after chown, which drops the bits
    ASSERT_EQ(ModeOf(source), c.source);
    // A new name, our own file overwritten in place, and a planted link replaced.
    d.Write("existing", "old");
    ASSERT_NO_FATAL_FAILURE(testsupport::MakeSharedFolder(d.Path("sticky")));
    ASSERT_NO_FATAL_FAILURE(testsupport::PlantLink(d.Path("existing"), d.Path("sticky/planted")));
    EXPECT_TRUE(CopyFile(source, d.Path("new"), true));
    EXPECT_TRUE(CopyFile(source, d.Path("existing"), false));
    EXPECT_TRUE(CopyFile(source, d.Path("sticky/planted"), false));
    for (const char* copy : {"new", "existing", "sticky/planted"}) {
      EXPECT_EQ(ModeOf(d.Path(copy)), c.copy) << copy;
      EXPECT_EQ(OwnerOf(d.Path(copy)), 0) << copy;
      EXPECT_EQ(d.Read(copy), "#!/bin/sh\n") << copy;
    }
    EXPECT_FALSE(IsLink(d.Path("sticky/planted")));
  }
}

// Files that are no regular files are refused before a byte is read: a device would give
// bytes without end and a pipe without a writer would wait for ever.
TEST_F(FilesTest, OnlyRegularFilesAreRead) {
  const std::string fifo = P("pipe.ini");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path;
    std::string reason;
  };
  for (const Case& c : {Case{"/dev/zero", "Not a regular file"}, Case{fifo, "Not a regular file"},
                        Case{temp_.Path(), "Is a directory"}}) {
    try {
      ReadFileBytes(c.path);
      ADD_FAILURE() << c.path;
    } catch (const FileError& e) {
      EXPECT_EQ(e.Message(), "Cannot open file \"" + c.path + "\". " + c.reason);
    }
    EXPECT_FALSE(CopyFile(c.path, P("copy.bin"), false)) << c.path;
    EXPECT_FALSE(FileExists(P("copy.bin"))) << c.path;
  }
  // A link to a regular file is read as that file.
  const std::string target = temp_.Write("real.ini", "[a]");
  ASSERT_EQ(symlink(target.c_str(), P("link.ini").c_str()), 0);
  EXPECT_EQ(ReadFileBytes(P("link.ini")), "[a]");
}

// Files and folders made for one person (the maker's data folder, the temporary folder itself)
// are for that person alone; elsewhere the file mode mask decides.
TEST_F(FilesTest, PrivateLocationsGetOwnerOnlyModes) {
  ScopedUmask mask(022);
  const std::string data = P("share");
  const std::string tmp = P("tmp");
  ASSERT_TRUE(ForceDirectories(tmp));
  ScopedEnv dataEnv("XDG_DATA_HOME", data.c_str());
  ScopedEnv tmpEnv("TMPDIR", tmp.c_str());
  const std::string maker = MakerDataFolder();
  EXPECT_EQ(ModeOf(maker), 0700u);
  EXPECT_EQ(ModeOf(data), 0700u);  // made on the way

  WriteFileBytes(maker + "a.reg", "1");
  AppendFileBytes(maker + "b.log", "1");
  WriteFileAtomically(maker + "Upvexu.xml", "<x/>");
  ASSERT_TRUE(ForceDirectories(maker + "drive_c/Windows"));
  WriteFileAtomically(maker + "drive_c/Windows/win.ini", "[x]");
  WriteFileBytes(tmp + "/ZUV12.htm", "<html/>");
  EXPECT_TRUE(CreateDir(maker + "one"));
  for (const std::string& file : {maker + "a.reg", maker + "b.log", maker + "Upvexu.xml",
                                  maker + "drive_c/Windows/win.ini", tmp + "/ZUV12.htm"})
    EXPECT_EQ(ModeOf(file), 0600u) << file;
  for (const std::string& folder : {maker + "drive_c", maker + "drive_c/Windows", maker + "one"})
    EXPECT_EQ(ModeOf(folder), 0700u) << folder;

  // A file left readable by others by an earlier release loses that when it is rewritten; the
  // temporary file that is renamed into place already has the new mode.
  const std::string old = maker + "HKEY_CURRENT_USER.reg";
  WriteFileBytes(old, "old");
  ASSERT_EQ(chmod(old.c_str(), 0644), 0);
  WriteFileAtomically(old, "new");
  EXPECT_EQ(ModeOf(old), 0600u);

  // An installation folder, even one inside the temporary folder, keeps the usual modes.
  ASSERT_TRUE(ForceDirectories(tmp + "/Rater/Data"));
  EXPECT_EQ(ModeOf(tmp + "/Rater/Data"), 0755u);
  WriteFileAtomically(tmp + "/Rater/Data/Upvexa.xml", "<x/>");
  WriteFileBytes(tmp + "/Rater/Data/Upvex.log", "x");
  EXPECT_EQ(ModeOf(tmp + "/Rater/Data/Upvexa.xml"), 0644u);
  EXPECT_EQ(ModeOf(tmp + "/Rater/Data/Upvex.log"), 0644u);
}

TEST_F(FilesTest, TempFilesAreForTheirOwnerOnly) {
  ScopedUmask mask(0);
  const std::string file = CreateTempFile(temp_.Path(), "ZUV");
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(ModeOf(file), 0600u);
  // Written again under its page name, it keeps that mode.
  const std::string page = P("ZUVPAGE.htm");
  ASSERT_TRUE(RenameFile(file, page));
  WriteFileBytes(page, "<html/>");
  EXPECT_EQ(ModeOf(page), 0600u);
}

TEST_F(FilesTest, FolderThatCannotBeMadeIsNamedWithTheReason) {
  temp_.Write("file", "");
  const std::string folder = P("file/Harwelt Software/");
  try {
    ForceDirectoriesOrRaise(folder);
    FAIL();
  } catch (const FileError& e) {
    EXPECT_EQ(e.Message(), "Cannot create folder \"" + folder + "\". Not a directory");
  }
  ForceDirectoriesOrRaise(P("a/b/c/"));
  EXPECT_TRUE(DirectoryExists(P("a/b/c")));
  ForceDirectoriesOrRaise(P("a/b/c"));  // already there
}

TEST(MatchesMaskTest, Wildcards) {
  struct Case {
    const char* name;
    const char* mask;
    bool matches;
  };
  const Case cases[] = {
      {"ZUV1A2.TMP", "ZUV*.*", true},
      {"zuv1a2.tmp", "ZUV*.*", true},
      {"ZUVABC", "ZUV*.*", true},  // a final ".*" takes names without an extension
      {"XZUV.TMP", "ZUV*.*", false},
      {"noext", "*.*", true},
      {"a.b.c", "*.*", true},
      {"anything", "*", true},
      {"abc.txt", "a?c.TXT", true},
      {"ac.txt", "a?c.txt", false},
      {"abc.txt", "*.ini", false},
      {"abc.ini", "*.ini", true},
      {"\xC3\xA4" "x.txt", "\xC3\x84?.TXT", true},  // non-ASCII letters too
      {"\xC3\xA4.txt", "?.txt", true},              // "?" is one character, not one byte
      {"aXbXc", "a*b*c", true},
      {"aXbX", "a*b*c", false},
      {"", "*", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesMask(c.name, c.mask), c.matches) << c.name << " " << c.mask;
  }
}

TEST_F(FilesTest, ListFolder) {
  temp_.Write("b.txt", "");
  temp_.Write("A.TXT", "");
  temp_.Write("c.ini", "");
  temp_.Write("sub.txt/inner", "");
  const auto entries = ListFolder(temp_.Path(), "*.txt");
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "A.TXT");
  EXPECT_FALSE(entries[0].isDirectory);
  EXPECT_EQ(entries[1].name, "b.txt");
  EXPECT_EQ(entries[2].name, "sub.txt");
  EXPECT_TRUE(entries[2].isDirectory);
  EXPECT_EQ(ListFolder(temp_.Path(), "*.*").size(), 4u);
  EXPECT_TRUE(ListFolder(P("missing"), "*").empty());
}

TEST_F(FilesTest, TempFileNames) {
  std::set<std::string> names;
  for (int i = 0; i < 20; ++i) {
    const std::string path = CreateTempFile(temp_.Path(), "ZUV");
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(ExtractFilePath(path), temp_.Path());
    const std::string name = ExtractFileName(path);
    ASSERT_GE(name.size(), 8u);
    ASSERT_LE(name.size(), 11u);
    EXPECT_EQ(name.substr(0, 3), "ZUV");
    EXPECT_EQ(name.substr(name.size() - 4), ".TMP");
    const std::string hex = name.substr(3, name.size() - 7);
    EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos) << name;
    EXPECT_NE(hex[0], '0') << name;
    EXPECT_EQ(FileSize(path), 0);
    names.insert(name);
  }
  EXPECT_EQ(names.size(), 20u);
  EXPECT_FALSE(CreateTempFile(temp_.Path(), "").empty());
  EXPECT_TRUE(CreateTempFile(P("missing"), "ZUV").empty());
}

TEST_F(FilesTest, TempFileSkipsTakenNamesThroughAllValues) {
  // Take every name but one; the one left must be found.
  for (unsigned n = 1; n <= 0xFFFF; ++n) {
    if (n == 0x1234) continue;
    char name[16];
    std::snprintf(name, sizeof name, "T%X.TMP", n);
    std::FILE* f = std::fopen(P(name).c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  }
  EXPECT_EQ(CreateTempFile(temp_.Path(), "T"), P("T1234.TMP"));
  EXPECT_EQ(CreateTempFile(temp_.Path(), "T"), "");
}

}  // namespace
