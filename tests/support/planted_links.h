// What another user leaves in a shared folder, for tests that run as root: a folder anyone may
// add to (sticky, as a shared folder is) and a link of theirs aimed at a file of ours.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/privileges.h"

namespace testsupport {

// Makes `path` a new folder that everyone may add to, each keeping to their own entries.
inline void MakeSharedFolder(const std::string& path) {
  ASSERT_EQ(mkdir(path.c_str(), 0700), 0) << path;
  ASSERT_EQ(chmod(path.c_str(), 01777), 0) << path;
}

// Puts a link at `link` that leads to `target` and belongs to kOtherUser (only root may give
// it away).
inline void PlantLink(const std::string& target, const std::string& link) {
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0) << link;
  ASSERT_EQ(lchown(link.c_str(), kOtherUser, kOtherUser), 0) << link;
}

}  // namespace testsupport
