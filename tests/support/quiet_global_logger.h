// A fresh process-wide logger for tests that read what was logged: its lines stay in memory,
// without time stamps or the machine-information block, and no file is written.
#pragma once

#include "foundation/logger.h"

namespace testsupport {

inline void QuietGlobalLogger() {
  zuv::FreeGlobalLogger();
  zuv::CreateGlobalLogger();
  zuv::GlobalLogger()->SetDenyDiskWrite(true);
  zuv::GlobalLogger()->SetIncludeTimeStamp(false);
  zuv::GlobalLogger()->SetIncludeMachineInfo(false);
  zuv::GlobalLogger()->ClearLog();
}

}  // namespace testsupport
