/*
 * Cuts the error stream's text into pieces. A piece is either a line outside any report or a
 * report, which runs from a "#KRV" line to the next report, a job announcement or a flush.
 * splitLogText does this for a whole text at once. ErrorLog does it as the text arrives: append
 * keeps partial lines in buffer_, and the open report stays in pending_. Each report passes
 * ReportFilter before it goes to the sink. A piece's level is the highest level among its lines,
 * and the sink is raised when that level reaches the show threshold.
 */
#include "project/ErrorLog.h"

#include <algorithm>
#include <cstdio>

#include "app/StringCatalog.h"

namespace krv {

int messageLevelOf(std::string_view line) {
  if (line.starts_with("ERROR")) return kLevelError;
  if (line.starts_with("WARNING")) return kLevelWarning;
  return kLevelInfo;
}

bool beginsReport(std::string_view line) { return line.starts_with("#KRV"); }

bool closesReport(std::string_view line) {
  // Our own job announcements ("+ Make started") begin with "+ ".
  if (line.starts_with("+ ")) return true;
  // The announcements are matched against formatMessage's texts, at the start of the line.
  return line.starts_with(formatMessage(2534, "Making")) ||
         line.starts_with(formatMessage(2535, "completed")) ||
         line.starts_with(formatMessage(2536, "started"));
}

std::vector<LogPiece> splitLogText(std::string_view text) {
  std::vector<LogPiece> out;
  bool inReport = false;
  while (!text.empty()) {
    size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    // For example, "x", "#KRV a", "ERROR 3", "+ Make" become a piece "x" (info), a report of the
    // next two lines (error) and a piece "+ Make" (info). Outside a report each line is its own
    // piece.
    if (beginsReport(line)) {
      out.push_back(LogPiece{{}, true, kLevelInfo});
      inReport = true;
    } else if (!inReport || closesReport(line)) {
      out.push_back(LogPiece{});
      inReport = false;
    }
    LogPiece& piece = out.back();
    piece.text.append(line).push_back('\n');
    piece.level = std::max(piece.level, messageLevelOf(line));
  }
  return out;
}

namespace {
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}
}  // namespace

void ReportFilter::setFilterText(std::string_view text) {
  entries_.clear();
  while (!text.empty()) {
    size_t comma = text.find(',');
    std::string_view entry = trimmed(text.substr(0, comma));
    // Empty entries are dropped, so "WARNING 5,, " gives one entry.
    if (!entry.empty()) entries_.emplace_back(entry);
    text.remove_prefix(comma == std::string_view::npos ? text.size() : comma + 1);
  }
}

void ReportFilter::setIgnoredReports(std::string_view logText) {
  ignored_.clear();
  for (const LogPiece& piece : splitLogText(logText)) {
    if (!piece.report) continue;
    std::string_view t = piece.text;
    size_t nl = t.find('\n');
    std::string_view ref = trimmed(t.substr(0, nl));
    // Report pieces from splitLogText always end in a newline, so nl is found.
    std::string_view rest = t.substr(nl + 1);
    std::string_view message = trimmed(rest.substr(0, rest.find('\n')));
    // Only warnings are remembered; other reports of the earlier log are ignored.
    if (messageLevelOf(message) == kLevelWarning) ignored_.emplace_back(ref, message);
  }
}

bool ReportFilter::drops(const LogPiece& report) const {
  if (!report.report) return false;
  // A filter entry matches anywhere in a report's text, at any level.
  for (const std::string& e : entries_)
    if (report.text.find(e) != std::string::npos) return true;
  // Remembered warnings only drop pieces at warning level; a report that also holds an ERROR line
  // is kept.
  if (ignored_.empty() || report.level != kLevelWarning) return false;
  std::string_view t = report.text;
  size_t nl = t.find('\n');
  std::string_view ref = trimmed(t.substr(0, nl));
  std::string_view rest = t.substr(nl + 1);
  std::string_view message = trimmed(rest.substr(0, rest.find('\n')));
  for (const auto& [r, m] : ignored_)
    if (r == ref && m == message) return true;
  return false;
}

void ConsoleLogSink::appendLog(const LogPiece& piece) {
  std::fwrite(piece.text.data(), 1, piece.text.size(), stdout);
  // Each piece is flushed so that it keeps its place among other output.
  std::fflush(stdout);
}

ErrorLog::ErrorLog(LogSink* sink) : sink_(sink) {}

ErrorLog::~ErrorLog() = default;

ErrorLog& ErrorLog::instance() {
  static ErrorLog log;
  return log;
}

int ErrorLog::thresholdForName(std::string_view name) {
  if (name == "Always") return 0;
  if (name == "Error") return 2;
  if (name == "Never") return 3;
  // An unknown name gives 1, the same as "Warning".
  return 1;
}

void ErrorLog::append(std::string_view text) {
  buffer_.append(text);
  size_t start = 0;
  // Each complete line is handed on and the rest stays buffered: "ab\ncd" passes "ab" and keeps
  // "cd".
  for (size_t nl; (nl = buffer_.find('\n', start)) != std::string::npos; start = nl + 1)
    line(std::string_view(buffer_).substr(start, nl - start));
  buffer_.erase(0, start);
}

void ErrorLog::endLine(int) {
  std::string text;
  // The swap empties buffer_ before line runs; the level argument is not used.
  text.swap(buffer_);
  line(text);
}

void ErrorLog::writeLine(std::string_view text) {
  append(text);
  endLine();
}

void ErrorLog::flush() {
  // A pending partial line is ended first, so it can still join or close the report.
  if (!buffer_.empty()) endLine();
  closeReport();
}

void ErrorLog::line(std::string_view text) {
  if (beginsReport(text)) {
    // A new report line closes any report still pending.
    closeReport();
    pending_ = LogPiece{{}, true, kLevelInfo};
    reportPending_ = true;
  } else if (reportPending_ && closesReport(text)) {
    closeReport();
  }
  if (reportPending_) {
    pending_.text.append(text).push_back('\n');
    pending_.level = std::max(pending_.level, messageLevelOf(text));
    return;
  }
  LogPiece piece{std::string(text) + "\n", false, messageLevelOf(text)};
  emit(piece);
}

void ErrorLog::closeReport() {
  if (!reportPending_) return;
  reportPending_ = false;
  LogPiece piece = std::move(pending_);
  // pending_ is reset after the move, so the next report starts empty.
  pending_ = LogPiece{};
  if (!filter_.drops(piece)) emit(piece);
}

void ErrorLog::emit(const LogPiece& piece) {
  static ConsoleLogSink console;
  LogSink& sink = sink_ ? *sink_ : console;
  sink.appendLog(piece);
  // appendLog is called for every piece, but raiseFor only for those at or above the threshold.
  if (piece.level >= showThreshold_) sink.raiseFor(piece.level);
}

}  // namespace krv
