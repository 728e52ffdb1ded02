// The error stream: everything the Analyzer reports and every warning Trellisor writes, cut into
// reports (a "#KRV" reference line and the lines that follow it), filtered, and handed to the
// build log, or to standard output when there is no window.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/OutputStreams.h"

namespace krv {

// Message levels of log lines: information, warnings, errors.
enum MessageLevel : int { kLevelInfo = 0, kLevelWarning = 1, kLevelError = 2 };

// The level a line carries: "ERROR" or "WARNING" at its start, information otherwise.
int messageLevelOf(std::string_view line);
// A line that begins a report: a reference into a document.
bool beginsReport(std::string_view line);
// A line that closes the pending report without starting one: the job announcements.
bool closesReport(std::string_view line);

// A piece of log text: a whole report or a line outside any report, with its highest level.
struct LogPiece {
  std::string text;  // its lines, each ending in "\n"
  bool report = false;
  int level = kLevelInfo;
};

// Cuts text into pieces; a last line without its newline is taken as a whole line.
std::vector<LogPiece> splitLogText(std::string_view text);

// Which reports are left out of the log: those holding an entry of the filter ("WARNING 5,
// ERROR 300"), and warnings already listed in the ignore-warnings log of an earlier run.
class ReportFilter {
 public:
  void setFilterText(std::string_view text);
  const std::vector<std::string>& entries() const { return entries_; }
  // The earlier log: each "#KRV" line with the message line that follows it.
  void setIgnoredReports(std::string_view logText);
  void clearIgnoredReports() { ignored_.clear(); }
  bool drops(const LogPiece& report) const;

 private:
  std::vector<std::string> entries_;
  std::vector<std::pair<std::string, std::string>> ignored_;
};

// Where the error stream's text goes: the build log window, or standard output.
class LogSink {
 public:
  virtual ~LogSink() = default;
  virtual void appendLog(const LogPiece& piece) = 0;
  // The text reached level: bring the log up when that is at or above the show threshold.
  virtual void raiseFor(int level) { (void)level; }
};

// Prints every piece unchanged on standard output.
class ConsoleLogSink final : public LogSink {
 public:
  void appendLog(const LogPiece& piece) override;
};

class ErrorLog final : public KWOutputStream {
 public:
  explicit ErrorLog(LogSink* sink = nullptr);
  ~ErrorLog() override;

  // The process's error stream; without a sink set it prints on standard output.
  static ErrorLog& instance();
  void setSink(LogSink* sink) { sink_ = sink; }
  ReportFilter& filter() { return filter_; }

  // Show threshold by preference name: "Always" 0, "Warning" 1, "Error" 2, "Never" 3.
  static int thresholdForName(std::string_view name);
  void setShowThreshold(int threshold) { showThreshold_ = threshold; }
  int showThreshold() const { return showThreshold_; }

  void append(std::string_view text) override;
  void endLine(int level = kLogInfo) override;
  void clear() override { buffer_.clear(); }
  void writeLine(std::string_view line) override;
  // Ends the pending report (and a line without its newline): at the end of a job.
  void flush();

 private:
  void line(std::string_view text);
  void closeReport();
  void emit(const LogPiece& piece);

  LogSink* sink_;
  std::string buffer_;
  LogPiece pending_;
  bool reportPending_ = false;
  int showThreshold_ = kLevelWarning;
  ReportFilter filter_;
};

}  // namespace krv
