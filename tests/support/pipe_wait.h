// Running something that must not wait on a named pipe: should it wait for the pipe's other
// end after all, the test gives it one so that it ends, and fails.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <utility>

#include "platform/unique_fd.h"

namespace testsupport {

// The name the pipe tests give an open file descriptor that closes with the object.
using OpenFd = platform::UniqueFd;

// What `action` returns, run on a thread of its own. When it still runs after a generous
// time (it waits for a reader or a writer of the pipe at `fifo`), the pipe gets both ends
// opened so that it can end, and the test fails.
template <class Action>
auto RunNotWaitingOnPipe(const std::string& fifo, Action action) {
  auto done = std::async(std::launch::async, std::move(action));
  if (done.wait_for(std::chrono::seconds(30)) == std::future_status::timeout) {
    ADD_FAILURE() << "waited on the pipe " << fifo;
    const platform::UniqueFd reader(open(fifo.c_str(), O_RDONLY | O_NONBLOCK));
    const platform::UniqueFd writer(open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
    done.wait();
  }
  return done.get();
}

// The kind of entry (S_IFREG, S_IFIFO, ...) at a host path, without following a link; 0 when
// nothing is there.
inline mode_t EntryKind(const std::string& hostPath) {
  struct stat info;
  return lstat(hostPath.c_str(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}

}  // namespace testsupport
