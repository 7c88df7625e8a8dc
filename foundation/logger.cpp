#include "foundation/logger.h"

#include <fmt/format.h>

#include <exception>
#include <memory>

#include "foundation/general.h"
#include "platform/codepage.h"
#include "platform/date_time.h"
#include "platform/environment.h"
#include "platform/exception.h"
#include "platform/files.h"
#include "platform/format_settings.h"
#include "platform/paths.h"
#include "platform/secret_mask.h"

namespace zuv {

namespace {

// No logger yet; the secret registry is made first, so that it outlives the global logger,
// which masks its lines once more when it is saved at exit.
std::unique_ptr<TLoggerObj> NoLoggerAfterTheSecretRegistry() {
  platform::SecretsGeneration();
  return nullptr;
}

std::unique_ptr<TLoggerObj>& GlobalInstance() {
  static std::unique_ptr<TLoggerObj> instance = NoLoggerAfterTheSecretRegistry();
  return instance;
}

// Set while COM stands initialised by a logger. COM itself does not exist here; the flag
// keeps the life cycle that callers and tests can observe.
bool comInitialized = false;

std::string TimeStamp() {
  return platform::FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", platform::Now(),
                                  platform::UsEnglishFormatSettings());
}

std::string OrDefault(std::string value, const char* placeholder) {
  return value.empty() ? std::string(placeholder) : value;
}

// Switches time stamps off for its lifetime.
class TimeStampOff {
 public:
  explicit TimeStampOff(TLoggerObj& logger)
      : logger_(logger), saved_(logger.IncludeTimeStamp()) {
    logger_.SetIncludeTimeStamp(false);
  }
  ~TimeStampOff() { logger_.SetIncludeTimeStamp(saved_); }
  TimeStampOff(const TimeStampOff&) = delete;
  TimeStampOff& operator=(const TimeStampOff&) = delete;

 private:
  TLoggerObj& logger_;
  bool saved_;
};

}  // namespace

TLoggerObj::TLoggerObj() {
  SetDefaults();
  // Every line is masked as it is added: the empty log stands masked at the secrets held now.
  maskedAtGeneration_ = platform::SecretsGeneration();
  if (!comInitialized) comInitialized = true;
}

TLoggerObj::~TLoggerObj() {
  // A destructor cannot raise: a log that cannot be written is reported on standard error.
  try {
    SaveToDisk();
  } catch (const std::exception& error) {
    platform::WriteErrorLine(fmt::format("Log file \"{}\" not written: {}", fileName_, error.what()));
  } catch (...) {
    platform::WriteErrorLine(fmt::format("Log file \"{}\" not written.", fileName_));
  }
  if (comInitialized) comInitialized = false;
}

void TLoggerObj::SetDefaults() {
  // As the Windows call gives it (and $WinDir and %WinDir% read): without a closing separator.
  winDir_ = platform::ExcludeTrailingPathDelimiter(platform::WindowsFolder());
  tempDir_ = platform::TempFolder();
  timeStamp_ = true;
  machineInfo_ = true;
  SetFlushInterval(0);
  fileName_ = platform::ChangeFileExt(platform::ProgramPath(), ".log");
  enabled_ = true;
  append_ = false;
  denyDiskWrite_ = false;
  denyConsoleWrite_ = true;
}

void TLoggerObj::AddToLog(std::string_view text) {
  if (!enabled_) return;
  if (lines_.empty() && machineInfo_ && (!append_ || !platform::FileExists(fileName_)))
    WriteMachineInfo();
  // Masked apart from the stamp, which never holds a secret and must stay readable.
  std::string line = platform::MaskSecrets(text);
  if (line.empty() || !timeStamp_) {
    AddLine(std::move(line), 0);
  } else {
    std::string stamp = TimeStamp() + " ";
    const std::size_t stampLength = stamp.size();
    AddLine(std::move(stamp) + line, stampLength);
  }
  CheckFlush(1);
}

void TLoggerObj::AddToLog(std::span<const std::string> lines, bool append) {
  if (!enabled_) return;
  if (!append) ClearLog();
  for (const std::string& line : lines) AddLine(platform::MaskSecrets(line), 0);
  CheckFlush(static_cast<int>(lines.size()));
}

void TLoggerObj::AddLine(std::string line, std::size_t stampLength) {
  lines_.push_back(std::move(line));
  stampLengths_.push_back(stampLength);
}

void TLoggerObj::MaskLinesAgainIfStale() const {
  const std::uint64_t generation = platform::SecretsGeneration();
  if (generation == maskedAtGeneration_) return;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    std::string& line = lines_[i];
    const std::size_t stamp = stampLengths_[i];
    line = line.substr(0, stamp) + platform::MaskSecrets(std::string_view(line).substr(stamp));
  }
  maskedAtGeneration_ = generation;
}

const std::vector<std::string>& TLoggerObj::Lines() const {
  MaskLinesAgainIfStale();
  return lines_;
}

void TLoggerObj::LogToStrings(std::vector<std::string>& out, bool append) const {
  if (!append) out.clear();
  const std::vector<std::string>& lines = Lines();
  out.insert(out.end(), lines.begin(), lines.end());
}

void TLoggerObj::ClearLog() {
  lines_.clear();
  stampLengths_.clear();
  maskedAtGeneration_ = platform::SecretsGeneration();
}

void TLoggerObj::CheckFlush(int count) {
  if (flushInterval_ <= 0) return;
  linesWritten_ += count;
  if (linesWritten_ >= flushInterval_) {
    linesWritten_ = 0;
    SaveToDisk();
  }
}

void TLoggerObj::WriteMachineInfo() {
  TimeStampOff noStamps(*this);
  // Added directly, so the lines below do not start the block again.
  AddLine({}, 0);
  AddToLog("[MachineInfo]");
  AddToLog("---< MachineInfo >---");
  const std::string program = platform::ProgramPath();
  std::string version = GetVersionInfoValue(program, kFileVersionKey);
  std::string domain, computer, user;
  try {
    domain = platform::HostDomainName();
    computer = platform::HostComputerName();
    user = platform::HostUserName();
  } catch (const std::exception&) {
    AddToLog("Network information not available.");
  }
  AddToLog("Application=" + program);
  AddToLog("ApplicationVersion=" + OrDefault(std::move(version), "UnknownVersion"));
  AddToLog("UserDomain=" + OrDefault(std::move(domain), "UnnamedDomain"));
  AddToLog("ComputerName=" + OrDefault(std::move(computer), "UnnamedComputer"));
  AddToLog("UserName=" + OrDefault(std::move(user), "UnnamedUser"));
  AddToLog("WinDir=" + winDir_);
  AddToLog("TempDir=" + tempDir_);
  AddToLog("---< MachineInfo >---\r\n");
  AddToLog("[Log]");
}

void TLoggerObj::SaveToDisk() {
  if (denyDiskWrite_ || fileName_.empty() || !enabled_ || lines_.empty()) return;
  std::string bytes;
  for (const std::string& line : Lines()) {
    bytes += platform::Utf8ToAnsi(line);
    bytes += "\r\n";
  }
  if (append_ && platform::FileExists(fileName_)) {
    platform::AppendFileBytes(fileName_, bytes);
    return;
  }
  // Creating the file and writing it are two steps, so that only a file that cannot be
  // created (a missing folder, an invalid name) is passed over, keeping the lines in memory;
  // a failed write reaches the caller.
  try {
    platform::WriteFileBytes(fileName_, {});
  } catch (const platform::FileError& error) {
    if (std::string_view(error.what()).find("Cannot create file") != std::string_view::npos)
      return;
    throw;
  }
  platform::AppendFileBytes(fileName_, bytes);
}

TLoggerObj* GlobalLogger() { return GlobalInstance().get(); }

void CreateGlobalLogger() {
  if (!GlobalInstance()) GlobalInstance() = std::make_unique<TLoggerObj>();
}

void FreeGlobalLogger() { GlobalInstance().reset(); }

void AddToLog(TLoggerObj* logger, std::string_view text) {
  if (logger) logger->AddToLog(text);
}

void AddToLog(TLoggerObj* logger, std::span<const std::string> lines, bool append) {
  if (logger) logger->AddToLog(lines, append);
}

void LogToStrings(const TLoggerObj* logger, std::vector<std::string>& out, bool append) {
  if (logger) logger->LogToStrings(out, append);
}

void ClearLog(TLoggerObj* logger) {
  if (logger) logger->ClearLog();
}

void SaveToDisk(TLoggerObj* logger) {
  if (logger) logger->SaveToDisk();
}

void GlobalLog(std::string_view text) { AddToLog(GlobalLogger(), text); }

void ReportLine(std::string_view text) {
  const std::string line = fmt::format(
      "{}: {}", platform::ChangeFileExt(platform::ExtractFileName(platform::ProgramPath()), ""), text);
  platform::WriteErrorLine(line);
  GlobalLog(line);
}

bool LoggerComInitialized() { return comInitialized; }

}  // namespace zuv
