// What the build log window shows, without the window: the log text with the place of every
// report in it, navigation from report to report by level, and opening and saving log files.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "project/ErrorLog.h"
#include "project/UserInterface.h"

namespace krv {

// Navigation levels: errors; errors and warnings; every report.
enum class NavigationLevel : int { kErrors = 1, kErrorsAndWarnings = 2, kAll = 3 };

// "Error", "Error and Warning", "Error, Warning and Info" (any case); anything else is errors.
NavigationLevel navigationLevelForName(std::string_view name);

// What the search dialog looks for in the log.
struct LogSearch {
  std::string text;
  bool matchCase = false;
  bool backwards = false;
  bool wrap = true;  // go on from the other end when this end is reached
};

class BuildLog : public LogSink {
 public:
  static constexpr std::string_view kDefaultFileName = "krvmake.log";

  void appendLog(const LogPiece& piece) override;
  const std::string& text() const { return text_; }
  void clear();
  // Replaces the text, finding the reports in it again.
  void setText(std::string_view text);

  void setNavigationLevel(NavigationLevel level) { level_ = level; }
  NavigationLevel navigationLevel() const { return level_; }
  // Moves to the next (previous) report that passes the level; false when there is none.
  bool navigateDown();
  bool navigateUp();
  // The text position of the current report; npos before the first move.
  size_t currentPosition() const;
  // The "#KRV" line of the current report, empty when there is none.
  std::string currentReference() const;
  // The whole text of the current report, empty when there is none.
  std::string currentReport() const;

  // Where search next finds its text: the first match that begins after from (before it when
  // searching backwards; npos starts at the near end). A match in a report makes that report
  // the current one, so navigation and Show Error go on from there. npos when there is none.
  size_t find(const LogSearch& search, size_t from);

  // Open replaces the text with the file's; Save writes it, asking before it overwrites a file.
  // Failures are shown through ui with the file and the system's reason.
  bool open(const std::string& path, UserInterface& ui);
  bool save(const std::string& path, UserInterface& ui);

 private:
  struct Mark {
    size_t offset;
    size_t end;  // just past the report's text
    int level;
  };
  bool passes(const Mark& m) const;

  std::string text_;
  std::vector<Mark> reports_;
  long current_ = -1;  // index into reports_
  NavigationLevel level_ = NavigationLevel::kErrors;
};

}  // namespace krv
