// Tests that need root (files of another user, the browser sandbox's refusal) skip for anyone
// else, saying why: the suite runs as root in CI and as a person's own user at a desk.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

namespace testsupport {

// The account that planted files belong to in tests: nobody.
constexpr uid_t kOtherUser = 65534;

inline bool RunningAsRoot() { return ::geteuid() == 0; }

}  // namespace testsupport

// Skips the running test unless it runs as root; `why` says what root is needed for.
#define ZUV_SKIP_UNLESS_ROOT(why) \
  if (!::testsupport::RunningAsRoot()) GTEST_SKIP() << "needs root: " << (why)
