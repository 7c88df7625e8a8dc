// A log file whose name a pipe has taken (planted by another user, or left over): saving the
// log, written anew or added to, never waits for a reader and hands no line to one; a log that
// is added to says why it was not written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "foundation/logger.h"
#include "platform/exception.h"
#include "support/pipe_wait.h"
#include "support/temp_dir.h"

namespace zuv {
namespace {

TEST(LogOnAPipe, SavingNeverWaitsNorHandsALineToAReader) {
  struct Case {
    const char* name;
    bool append;
    bool readByTheTest;
  };
  for (const Case c : {Case{"written anew, nobody reads", false, false},
                       Case{"written anew, someone reads", false, true},
                       Case{"added to, nobody reads", true, false},
                       Case{"added to, someone reads", true, true}}) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    const std::string fifo = dir.Path("Upvex.log");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const testsupport::OpenFd reader(c.readByTheTest ? open(fifo.c_str(), O_RDONLY | O_NONBLOCK)
                                                     : -1);
    TLoggerObj logger;
    logger.SetFileName(fifo);
    logger.SetIncludeMachineInfo(false);
    logger.SetIncludeTimeStamp(false);
    logger.SetAppend(c.append);
    logger.AddToLog("Password check for agency 4711");
    const std::string message = testsupport::RunNotWaitingOnPipe(fifo, [&] {
      try {
        logger.SaveToDisk();
      } catch (const platform::FileError& e) {
        return e.Message();
      }
      return std::string("(no error)");
    });
    // Written anew, a name that no file can take is passed over as a missing folder is, the
    // lines kept; added to, the log says why.
    EXPECT_EQ(message, c.append ? "Cannot open file \"" + fifo + "\". Not a regular file"
                                : std::string("(no error)"));
    EXPECT_EQ(logger.Lines().size(), 1u);
    if (c.readByTheTest) {
      char byte = 0;
      EXPECT_LE(read(reader.Get(), &byte, 1), 0);  // nothing came through
    }
    EXPECT_EQ(testsupport::EntryKind(fifo), S_IFIFO);
    logger.SetDenyDiskWrite(true);
  }
}

}  // namespace
}  // namespace zuv
