// How a file that a program takes from its own folder (the relay that masks its standard
// error, the browser engine's module) may lie there, for tests of the rule that the program
// uses it only when nobody but the user or root can have put it there.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/planted_links.h"
#include "support/privileges.h"

namespace testsupport {

struct FilePlacement {
  const char* name;
  mode_t fileMode;
  bool othersFile;    // it belongs to kOtherUser (only root can give it away), else to the user
  bool sharedFolder;  // the folder is one that anyone may add to, as /tmp
  mode_t folderMode;  // else the user's folder, with this mode
  const char* refusal;  // why the program does not use it; empty when it does
};

// The placements anyone can make: the first the only one that the program uses.
inline std::vector<FilePlacement> UsersOwnPlacements() {
  return {
      {"the user's own, in the user's folder", 0755, false, false, 0700, ""},
      {"one that the group may write", 0775, false, false, 0700, "it may be written by other users"},
      {"one that anyone may write", 0757, false, false, 0700, "it may be written by other users"},
      {"in a folder that the group may write", 0755, false, false, 0770, "its folder may be written by other users"},
  };
}

// The placements of another user's file (root only).
inline std::vector<FilePlacement> OtherUsersPlacements() {
  static const std::string refusal = "it belongs to user " + std::to_string(kOtherUser);
  return {
      {"planted by another user in a shared folder", 0755, true, true, 0, refusal.c_str()},
      {"another user's, in the user's folder", 0755, true, false, 0700, refusal.c_str()},
  };
}

// Makes the program's folder `folder` (a new path); the files go in next.
inline void MakeProgramFolder(const FilePlacement& placement, const std::string& folder) {
  if (placement.sharedFolder) {
    MakeSharedFolder(folder);
  } else {
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0) << folder;
  }
}

// Gives `file` in `folder` (both in place) the placement's mode and owner, and the folder its mode.
inline void Place(const FilePlacement& placement, const std::string& file, const std::string& folder) {
  ASSERT_EQ(chmod(file.c_str(), placement.fileMode), 0) << file;
  if (placement.othersFile) {
    ASSERT_EQ(chown(file.c_str(), kOtherUser, kOtherUser), 0) << file;
  }
  if (!placement.sharedFolder) {
    ASSERT_EQ(chmod(folder.c_str(), placement.folderMode), 0) << folder;
  }
}

}  // namespace testsupport
