// The process logger: an in-memory list of log lines written to a file (ANSI, CR LF) when
// saved or destroyed, optionally with time stamps and a machine-information block, and the
// process-wide instance GlobalLogger. Every line is taken with the process's secrets masked
// (platform/secret_mask.h) and masked again before it is handed out or written whenever a
// secret was registered since, so no secret reaches a log file or a caller of Lines(), also
// when the line was logged before the value became a secret (the command line, say).
//
// Every operation accepts an absent logger through the free functions below, so callers log
// with one line: zuv::AddToLog(zuv::GlobalLogger(), "text") or zuv::GlobalLog("text").
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zuv {

class TLoggerObj {
 public:
  TLoggerObj();
  ~TLoggerObj();  // saves the log
  TLoggerObj(const TLoggerObj&) = delete;
  TLoggerObj& operator=(const TLoggerObj&) = delete;

  const std::string& FileName() const { return fileName_; }
  void SetFileName(std::string fileName) { fileName_ = std::move(fileName); }
  bool IncludeTimeStamp() const { return timeStamp_; }
  void SetIncludeTimeStamp(bool on) { timeStamp_ = on; }
  bool IncludeMachineInfo() const { return machineInfo_; }
  void SetIncludeMachineInfo(bool on) { machineInfo_ = on; }
  // The temporary folder, ending with a separator; the Windows folder ("C:\Windows"), without.
  const std::string& TempDir() const { return tempDir_; }
  void SetTempDir(std::string folder) { tempDir_ = std::move(folder); }
  const std::string& WinDir() const { return winDir_; }
  void SetWinDir(std::string folder) { winDir_ = std::move(folder); }
  // Save after this many added lines; 0 or less: never by count. Setting it restarts the count.
  int FlushInterval() const { return flushInterval_; }
  void SetFlushInterval(int lines) {
    flushInterval_ = lines;
    linesWritten_ = 0;
  }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool on) { enabled_ = on; }
  bool Append() const { return append_; }
  void SetAppend(bool on) { append_ = on; }
  bool DenyConsoleWrite() const { return denyConsoleWrite_; }  // stored only
  void SetDenyConsoleWrite(bool on) { denyConsoleWrite_ = on; }
  bool DenyDiskWrite() const { return denyDiskWrite_; }
  void SetDenyDiskWrite(bool on) { denyDiskWrite_ = on; }

  const std::vector<std::string>& Lines() const;

  // Adds one line (stamped when not empty and time stamps are on); the machine-information
  // block opens an empty log when asked for.
  void AddToLog(std::string_view text);
  // Adds the lines unchanged; without append the log is emptied first. Only while Enabled.
  void AddToLog(std::span<const std::string> lines, bool append);
  // Copies the log lines into `out`; without append `out` is emptied first.
  void LogToStrings(std::vector<std::string>& out, bool append) const;
  void ClearLog();
  // Writes the lines to FileName (CR LF, ANSI). A file that cannot be created is skipped
  // silently; other write errors raise platform::FileError.
  void SaveToDisk();

 private:
  void SetDefaults();
  void CheckFlush(int count);
  void WriteMachineInfo();
  void AddLine(std::string line, std::size_t stampLength);
  // Masks the lines once more when secrets were registered since they were masked.
  void MaskLinesAgainIfStale() const;

  std::string fileName_;
  bool timeStamp_ = true;
  bool machineInfo_ = true;
  // Masked again lazily: the lines, the length of the time stamp that opens each (which is
  // never masked) and the secrets' generation they were last masked at (a line is masked as it
  // is added, so an emptied log takes the generation of that moment).
  mutable std::vector<std::string> lines_;
  std::vector<std::size_t> stampLengths_;
  mutable std::uint64_t maskedAtGeneration_ = 0;
  std::string tempDir_;
  std::string winDir_;
  int flushInterval_ = 0;
  int linesWritten_ = 0;
  bool enabled_ = true;
  bool append_ = false;
  bool denyConsoleWrite_ = true;
  bool denyDiskWrite_ = false;
};

// The process-wide logger, or nullptr.
TLoggerObj* GlobalLogger();
// Creates GlobalLogger when there is none.
void CreateGlobalLogger();
// Destroys GlobalLogger (which saves it) when it exists.
void FreeGlobalLogger();

// Operations that do nothing on an absent logger.
void AddToLog(TLoggerObj* logger, std::string_view text);
void AddToLog(TLoggerObj* logger, std::span<const std::string> lines, bool append);
void LogToStrings(const TLoggerObj* logger, std::vector<std::string>& out, bool append);
void ClearLog(TLoggerObj* logger);
void SaveToDisk(TLoggerObj* logger);
// AddToLog on GlobalLogger.
void GlobalLog(std::string_view text);
// A line for the person who started the program: "<program name>: text" on standard error
// and in GlobalLogger, secrets masked in both.
void ReportLine(std::string_view text);

// The COM flag: set while a logger holds the (no-op) COM initialisation of the process.
bool LoggerComInitialized();

}  // namespace zuv
