#include "launcher/launcher_log.h"

#include <exception>
#include <string>
#include <string_view>

#include "platform/codepage.h"
#include "platform/exception.h"
#include "platform/files.h"
#include "platform/secret_mask.h"

namespace zuv::launcher {

void SaveLauncherLog(const TLoggerObj* logger) {
  if (!logger || !GlobalLogger() || logger->FileName().empty() || !logger->Enabled()) return;
  std::string bytes;
  for (const std::string& line : logger->Lines()) {
    bytes += platform::Utf8ToAnsi(line);
    bytes += "\r\n";
  }
  // Creating and writing are two steps, so that only a file that cannot be created is
  // passed over; a failed write reaches the caller.
  try {
    platform::WriteFileBytes(logger->FileName(), {});
  } catch (const platform::FileError& error) {
    if (std::string_view(error.what()).find("Cannot create file") != std::string_view::npos) return;
    throw;
  }
  if (!bytes.empty()) platform::AppendFileBytes(logger->FileName(), bytes);
}

LauncherLogScope::LauncherLogScope() { CreateGlobalLogger(); }

LauncherLogScope::~LauncherLogScope() {
  try {
    Close();
  } catch (const std::exception& error) {
    platform::WriteErrorLine(error.what());
  }
}

void LauncherLogScope::Close() {
  TLoggerObj* logger = GlobalLogger();
  if (!logger) return;
  struct FreeAtEnd {
    ~FreeAtEnd() { FreeGlobalLogger(); }
  } freeAtEnd;
  // The log is written here, while GlobalLogger is still assigned; the shared logger's own
  // save on destruction would only write the same lines again.
  logger->SetDenyDiskWrite(true);
  SaveLauncherLog(logger);
}

}  // namespace zuv::launcher
