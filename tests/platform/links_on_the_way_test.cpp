// Writes and the folders on their way: a link there is followed only where a link in the
// file's own place would be (it and its folder are ours, or root's), and another user's file
// in a sticky shared folder is neither added to nor written over.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/exception.h"
#include "platform/files.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "support/file_modes.h"
#include "support/planted_links.h"
#include "support/privileges.h"
#include "support/temp_dir.h"

namespace {

using namespace platform;
using testsupport::kOtherUser;
using testsupport::ModeOf;
using testsupport::ScopedEnv;
using testsupport::TempDir;

// What a write did: the message it raised, or what it answered.
std::string Outcome(const std::function<bool()>& write) {
  try {
    return write() ? "(done)" : "(not done)";
  } catch (const FileError& e) {
    return e.Message();
  }
}

std::set<std::string> NamesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const FolderEntry& entry : ListFolder(folder, "*")) names.insert(entry.name);
  return names;
}

long OwnerOf(const std::string& hostPath) {
  struct stat info;
  return lstat(hostPath.c_str(), &info) == 0 ? static_cast<long>(info.st_uid) : -1;
}

// One way of writing at `way` (a folder as the caller names it): the path it writes and how.
struct Writer {
  const char* name;
  const char* target;  // under the folder named
  const char* raises;  // the start of the message it raises; empty for one that answers
  std::function<bool(const std::string& path, const TempDir& d)> write;
};

const std::vector<Writer>& Writers() {
  static const std::vector<Writer> writers{
      {"WriteFileAtomically", "secret.ini", "Cannot create file",
       [](const std::string& p, const TempDir&) { return WriteFileAtomically(p, "new"), true; }},
      {"WriteFileBytes", "secret.ini", "Cannot create file",
       [](const std::string& p, const TempDir&) { return WriteFileBytes(p, "new"), true; }},
      {"AppendFileBytes", "secret.ini", "Cannot create file",
       [](const std::string& p, const TempDir&) { return AppendFileBytes(p, "new"), true; }},
      {"AppendFileBytes, a new file", "new.log", "Cannot create file",
       [](const std::string& p, const TempDir&) { return AppendFileBytes(p, "new"), true; }},
      {"ProfileWriteString", "secret.ini", "",
       [](const std::string& p, const TempDir&) {
         return ProfileWriteString(p, "Account", "hash", "0");
       }},
      {"CopyFile over a file", "secret.ini", "",
       [](const std::string& p, const TempDir& d) {
         return CopyFile(d.Path("outside.txt"), p, false);
       }},
      {"CopyFile to a new name", "copy.txt", "",
       [](const std::string& p, const TempDir& d) {
         return CopyFile(d.Path("outside.txt"), p, true);
       }},
      {"ForceDirectories", "made/deeper", "",
       [](const std::string& p, const TempDir&) { return ForceDirectories(p); }},
      {"ForceDirectoriesOrRaise", "made", "Cannot create folder",
       [](const std::string& p, const TempDir&) { return ForceDirectoriesOrRaise(p), true; }},
      {"CreateDir", "made", "",
       [](const std::string& p, const TempDir&) { return CreateDir(p); }},
      {"DeleteFile", "secret.ini", "",
       [](const std::string& p, const TempDir&) { return DeleteFile(p); }},
      {"RemoveDir", "empty", "",
       [](const std::string& p, const TempDir&) { return RemoveDir(p); }},
      {"RenameFile out", "secret.ini", "",
       [](const std::string& p, const TempDir& d) { return RenameFile(p, d.Path("moved.ini")); }},
      {"RenameFile in", "moved.txt", "",
       [](const std::string& p, const TempDir& d) { return RenameFile(d.Path("outside.txt"), p); }},
      {"CreateTempFile", "", "",
       [](const std::string& p, const TempDir&) { return !CreateTempFile(p, "ZUV").empty(); }},
      {"WriteNewFile", "", "",
       [](const std::string& p, const TempDir&) {
         return !WriteNewFile(p, "ZUV", ".htm", "<html/>").path.empty();
       }},
  };
  return writers;
}

// Every write, at a folder reached through a link that another user could have planted, stops
// at that link and names it; nothing reaches the folder of ours it leads to, which only we
// may enter, nor the file there that only we may read.
TEST(LinksOnTheWay, WritesStopAtALinkAnotherUserCouldHavePlanted) {
  ZUV_SKIP_UNLESS_ROOT("makes links of another user");
  testsupport::ScopedUmask mask(022);
  struct Way {
    const char* name;
    const char* folder;  // the folder a write names; it leads to own/
    const char* link;    // the link the write stops at
    std::function<void(const TempDir&)> plant;
  };
  const std::vector<Way> ways{
      {"another user's link in a sticky shared folder", "shared/sub", "shared/sub",
       [](const TempDir& d) { testsupport::PlantLink(d.Path("own"), d.Path("shared/sub")); }},
      {"another user's link with a relative target, named in another letter case", "shared/SUB",
       "shared/sub",
       [](const TempDir& d) { testsupport::PlantLink("../own", d.Path("shared/sub")); }},
      {"another user's link further up the way", "shared/sub/own", "shared/sub",
       [](const TempDir& d) { testsupport::PlantLink("..", d.Path("shared/sub")); }},
      {"our own link in another user's folder", "theirs/sub", "theirs/sub",
       [](const TempDir& d) { ASSERT_EQ(symlink("../own", d.Path("theirs/sub").c_str()), 0); }},
      {"our own link that leads to another user's", "mine/via", "shared/sub",
       [](const TempDir& d) {
         testsupport::PlantLink(d.Path("own"), d.Path("shared/sub"));
         ASSERT_EQ(symlink("../shared/sub", d.Path("mine/via").c_str()), 0);
       }},
  };
  for (const Way& way : ways) {
    for (const Writer& writer : Writers()) {
      SCOPED_TRACE(std::string(writer.name) + " through " + way.name);
      TempDir d;
      const std::string secret = d.Write("own/secret.ini", "[Account]\r\nhash=5f4dcc3b\r\n");
      ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
      ASSERT_EQ(mkdir(d.Path("own/empty").c_str(), 0700), 0);
      ASSERT_EQ(chmod(d.Path("own").c_str(), 0700), 0);
      d.Write("outside.txt", "outside");
      ASSERT_NO_FATAL_FAILURE(testsupport::MakeSharedFolder(d.Path("shared")));
      ASSERT_EQ(mkdir(d.Path("theirs").c_str(), 0755), 0);
      ASSERT_EQ(chown(d.Path("theirs").c_str(), kOtherUser, kOtherUser), 0);
      ASSERT_EQ(mkdir(d.Path("mine").c_str(), 0755), 0);
      ASSERT_NO_FATAL_FAILURE(way.plant(d));

      const std::string path = d.Path(way.folder) + "/" + writer.target;
      const std::string message = Outcome([&] { return writer.write(path, d); });
      const std::filesystem::path link = d.Path(way.link);
      const std::string named =
          (std::filesystem::canonical(link.parent_path()) / link.filename()).string();
      if (*writer.raises) {
        EXPECT_EQ(message, std::string(writer.raises) + " \"" + path + "\". The way passes \"" +
                               named + "\", a link that a write does not follow: another "
                                       "user's link, or one in another user's folder");
      } else {
        EXPECT_EQ(message, "(not done)");
      }
      EXPECT_EQ(NamesIn(d.Path("own")), (std::set<std::string>{"empty", "secret.ini"}));
      EXPECT_EQ(d.Read("own/secret.ini"), "[Account]\r\nhash=5f4dcc3b\r\n");
      EXPECT_EQ(ModeOf(secret), 0600u);
      EXPECT_EQ(ModeOf(d.Path("own")), 0700u);
      EXPECT_EQ(d.Read("outside.txt"), "outside");
      EXPECT_FALSE(PathExists(d.Path("moved.ini")));
    }
  }
}

// A read for a rewrite finds what the write finds: nothing, where the write stops on the way.
// Whoever only reads still reads through the link.
TEST(LinksOnTheWay, AReadForARewriteFindsNothingBeyondALinkTheWriteStopsAt) {
  ZUV_SKIP_UNLESS_ROOT("makes links of another user");
  TempDir d;
  const std::string secret = d.Write("own/secret.ini", "[Account]\r\nhash=5f4dcc3b\r\n");
  ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
  ASSERT_NO_FATAL_FAILURE(testsupport::MakeSharedFolder(d.Path("shared")));
  ASSERT_NO_FATAL_FAILURE(testsupport::PlantLink(d.Path("own"), d.Path("shared/sub")));
  const std::string path = d.Path("shared/sub/secret.ini");
  EXPECT_EQ(ReadFileForRewrite(path), std::nullopt);
  EXPECT_FALSE(FileExistsForRewrite(path));
  EXPECT_EQ(ReadFileBytes(path), "[Account]\r\nhash=5f4dcc3b\r\n");
  const FileRead read = ReadFileNotingLink(path);
  EXPECT_EQ(read.bytes, "[Account]\r\nhash=5f4dcc3b\r\n");
  EXPECT_THROW(WriteFileAtomically(path, read.bytes + "x=1\r\n"), FileError);
  EXPECT_EQ(d.Read("own/secret.ini"), "[Account]\r\nhash=5f4dcc3b\r\n");
}

// The current folder for the life of the object.
class ScopedCurrentFolder {
 public:
  explicit ScopedCurrentFolder(const std::string& folder) : old_(GetCurrentDir()) {
    EXPECT_TRUE(SetCurrentDir(folder));
  }
  ~ScopedCurrentFolder() { SetCurrentDir(old_); }
  ScopedCurrentFolder(const ScopedCurrentFolder&) = delete;
  ScopedCurrentFolder& operator=(const ScopedCurrentFolder&) = delete;

 private:
  std::string old_;
};

// Our own links on the way keep working for every write, however the path is named: a link
// of ours in a folder of ours, relative or absolute, a chain of them, ".." after one, a path
// relative to the current folder, another letter case, a drive letter.
TEST(LinksOnTheWay, OurOwnLinksOnTheWayAreFollowed) {
  struct Way {
    const char* name;
    const char* folder;  // under the temporary folder, or as it is when `asGiven`
    bool asGiven = false;
  };
  const std::vector<Way> ways{
      {"our own link", "data"},
      {"our own link with a relative target, named in another letter case", "REL"},
      {"a chain of our own links", "chain"},
      {"\"..\" after our own link", "data/../real"},
      {"a path relative to the current folder", "data", true},
      {"a drive letter, its folder reached through our own link", "C:\\DATA", true},
  };
  using Folder = const std::string&;
  struct Check {
    const char* name;
    std::function<bool(Folder way, const TempDir& d)> write;
    std::function<void(const TempDir& d)> check;
  };
  const std::vector<Check> checks{
      {"WriteFileAtomically",
       [](Folder w, const TempDir&) { return WriteFileAtomically(w + "/file.txt", "new"), true; },
       [](const TempDir& d) { EXPECT_EQ(d.Read("real/file.txt"), "new"); }},
      {"WriteFileBytes",
       [](Folder w, const TempDir&) { return WriteFileBytes(w + "/FILE.TXT", "new"), true; },
       [](const TempDir& d) { EXPECT_EQ(d.Read("real/file.txt"), "new"); }},
      {"AppendFileBytes",
       [](Folder w, const TempDir&) { return AppendFileBytes(w + "/file.txt", "new"), true; },
       [](const TempDir& d) { EXPECT_EQ(d.Read("real/file.txt"), "oldnew"); }},
      {"ProfileWriteString",
       [](Folder w, const TempDir&) { return ProfileWriteString(w + "/file.ini", "S", "k", "v"); },
       [](const TempDir& d) { EXPECT_EQ(d.Read("real/file.ini"), "[S]\r\nk=v\r\n"); }},
      {"ReadFileForRewrite",
       [](Folder w, const TempDir&) { return ReadFileForRewrite(w + "/file.txt") == "old"; },
       [](const TempDir&) {}},
      {"CopyFile",
       [](Folder w, const TempDir& d) {
         return CopyFile(d.Path("real/file.txt"), w + "/copy.txt", true);
       },
       [](const TempDir& d) { EXPECT_EQ(d.Read("real/copy.txt"), "old"); }},
      {"ForceDirectories",
       [](Folder w, const TempDir&) { return ForceDirectories(w + "/made/deeper"); },
       [](const TempDir& d) { EXPECT_TRUE(DirectoryExists(d.Path("real/made/deeper"))); }},
      {"CreateDir", [](Folder w, const TempDir&) { return CreateDir(w + "/made"); },
       [](const TempDir& d) { EXPECT_TRUE(DirectoryExists(d.Path("real/made"))); }},
      {"RenameFile",
       [](Folder w, const TempDir&) { return RenameFile(w + "/file.txt", w + "/moved.txt"); },
       [](const TempDir& d) { EXPECT_EQ(d.Read("real/moved.txt"), "old"); }},
      {"DeleteFile", [](Folder w, const TempDir&) { return DeleteFile(w + "/file.txt"); },
       [](const TempDir& d) { EXPECT_FALSE(PathExists(d.Path("real/file.txt"))); }},
      {"RemoveDir", [](Folder w, const TempDir&) { return RemoveDir(w + "/empty"); },
       [](const TempDir& d) { EXPECT_FALSE(PathExists(d.Path("real/empty"))); }},
      {"CreateTempFile", [](Folder w, const TempDir&) { return !CreateTempFile(w, "ZUV").empty(); },
       [](const TempDir& d) { EXPECT_EQ(ListFolder(d.Path("real"), "ZUV*.TMP").size(), 1u); }},
  };
  for (const Way& way : ways) {
    for (const Check& check : checks) {
      SCOPED_TRACE(std::string(check.name) + " through " + way.name);
      TempDir d;
      d.Write("real/file.txt", "old");
      ASSERT_TRUE(ForceDirectories(d.Path("real/empty")));
      ASSERT_EQ(symlink(d.Path("real").c_str(), d.Path("data").c_str()), 0);
      ASSERT_EQ(symlink("real", d.Path("rel").c_str()), 0);
      ASSERT_EQ(symlink("data", d.Path("chain").c_str()), 0);
      ASSERT_EQ(symlink(d.Path().c_str(), d.Path("drive").c_str()), 0);
      const ScopedEnv drive("ZUV_DRIVE_C", d.Path("drive").c_str());
      {
        const ScopedCurrentFolder current(d.Path());
        EXPECT_TRUE(check.write(way.asGiven ? way.folder : d.Path(way.folder), d));
      }
      check.check(d);
    }
  }
}

// Another user's file in a folder with the sticky bit that others may write (everyone, or a
// group) is not ours to add to or write over: the write says so and the file stays as it was,
// theirs. Elsewhere, as in a group's shared log folder, a write goes on as ever, and so it does
// for the folder owner's own file and for ours.
TEST(OthersFilesInStickyFolders, AreNeitherAddedToNorWrittenOver) {
  ZUV_SKIP_UNLESS_ROOT("makes files of another user");
  testsupport::ScopedUmask mask(022);
  struct Folder {
    const char* name;
    mode_t mode;
    uid_t folderOwner;
    uid_t fileOwner;
    bool refused;
  };
  const std::vector<Folder> folders{
      {"a sticky folder that all may write", 01777, 0, kOtherUser, true},
      {"a sticky folder that a group may write", 01770, 0, kOtherUser, true},
      {"a shared folder without the sticky bit", 0777, 0, kOtherUser, false},
      {"a sticky folder of the file's owner", 01777, kOtherUser, kOtherUser, false},
      {"our own file in a sticky folder", 01777, 0, 0, false},
  };
  struct Write {
    const char* name;
    const char* raises;  // empty for one that answers
    std::function<bool(const std::string& path, const TempDir& d)> write;
    const char* written;  // the file's contents afterwards, when the write goes on
  };
  using Path = const std::string&;
  const std::vector<Write> writes{
      {"AppendFileBytes", "Cannot open file",
       [](Path p, const TempDir&) { return AppendFileBytes(p, "quote Q-17\n"), true; },
       "line\nquote Q-17\n"},
      {"WriteFileBytes", "Cannot create file",
       [](Path p, const TempDir&) { return WriteFileBytes(p, "quote Q-17\n"), true; },
       "quote Q-17\n"},
      {"WriteFileAtomically", "Cannot create file",
       [](Path p, const TempDir&) { return WriteFileAtomically(p, "quote Q-17\n"), true; },
       "quote Q-17\n"},
      {"CopyFile", "",
       [](Path p, const TempDir& d) {
         return CopyFile(d.Write("quote.txt", "quote Q-17\n"), p, false);
       },
       "quote Q-17\n"},
      {"ProfileWriteString", "",
       [](Path p, const TempDir&) { return ProfileWriteString(p, "Quote", "Id", "Q-17"); },
       "line\r\n[Quote]\r\nId=Q-17\r\n"},
  };
  for (const Folder& folder : folders) {
    for (const Write& write : writes) {
      SCOPED_TRACE(std::string(write.name) + " in " + folder.name);
      TempDir d;
      ASSERT_EQ(mkdir(d.Path("shared").c_str(), 0700), 0);
      ASSERT_EQ(chown(d.Path("shared").c_str(), folder.folderOwner, 0), 0);
      ASSERT_EQ(chmod(d.Path("shared").c_str(), folder.mode), 0);
      const std::string log = d.Write("shared/app.log", "line\n");
      ASSERT_EQ(chown(log.c_str(), folder.fileOwner, folder.fileOwner), 0);
      ASSERT_EQ(chmod(log.c_str(), 0666), 0);

      const std::string message = Outcome([&] { return write.write(log, d); });
      if (folder.refused) {
        EXPECT_EQ(message, *write.raises ? std::string(write.raises) + " \"" + log +
                                               "\". It is another user's file in a shared "
                                               "folder with the sticky bit"
                                         : "(not done)");
        EXPECT_EQ(d.Read("shared/app.log"), "line\n");
        EXPECT_EQ(OwnerOf(log), static_cast<long>(folder.fileOwner));
        EXPECT_EQ(ModeOf(log), 0666u);
        EXPECT_EQ(NamesIn(d.Path("shared")), std::set<std::string>{"app.log"});
      } else {
        EXPECT_EQ(message, "(done)");
        EXPECT_EQ(d.Read("shared/app.log"), write.written);
      }
    }
  }
}

}  // namespace
