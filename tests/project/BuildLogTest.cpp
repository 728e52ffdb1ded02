// The error stream and the build log without a window: reports cut from the Analyzer's text,
// the log filter and the ignore-warnings log, navigation by level, saving and opening.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "project/BuildLog.h"
#include "project/ErrorLog.h"
#include "support/ScriptedUserInterface.h"
#include "support/TestFiles.h"

namespace krv {
namespace {

// Three reports between two job announcements, as an Analyzer run leaves them.
constexpr std::string_view kRun =
    "\n+ Analysis started\n"
    "#KRVREF(SDL,/d/demo.ssy,Demo,10)\n"
    "ERROR 300 Referenced block B2 not found\n"
    "#KRVREF(SDL,/d/ctrl.sbk,Ctrl)\n"
    "WARNING 5 Diagram Ctrl has no file\n"
    "#KRVREF(SDL,/d/io.sbk,IO)\n"
    "ERROR 301 Cannot read /d/io.sbk: gone\n"
    "#KRVREF(SDL,/d/io.sbk,IO,3)\n"
    "Note: the reader was not looked at\n"
    "Analyzer done: 2 errors and 1 warning\n"
    "+ Analysis completed\n";

// Keeps only the first line of each report piece, which is its #KRVREF reference, so two texts can
// be compared by the reports they hold while the lines inside them are ignored; a piece with no
// newline is kept whole, because find returns npos and substr then takes everything.
std::vector<std::string> reportsOf(const std::string& text) {
  std::vector<std::string> out;
  for (const LogPiece& p : splitLogText(text))
    if (p.report) out.push_back(p.text.substr(0, p.text.find('\n')));
  return out;
}

// Stands in for the window: it records, in order, every piece the ErrorLog hands on and every
// level for which the log asks to be raised, so the tests can compare both lists.
class RecordingSink final : public LogSink {
 public:
  void appendLog(const LogPiece& piece) override { pieces.push_back(piece); }
  void raiseFor(int level) override { raised.push_back(level); }
  std::vector<LogPiece> pieces;
  std::vector<int> raised;
};

// kRun splits into seven pieces: the empty first line and the start announcement each stand alone,
// each #KRVREF opens one of four reports, and the completion line stands alone; the report with no
// ERROR or WARNING line takes the info level.
TEST(ErrorLogTest, ReportsRunFromTheirReferenceToTheNextReferenceOrAnnouncement) {
  std::vector<LogPiece> pieces = splitLogText(kRun);
  std::vector<std::pair<bool, int>> kinds;
  for (const LogPiece& p : pieces) kinds.push_back({p.report, p.level});
  // Outside lines stand alone; the last report takes the summary line with it until the
  // completion announcement ends it.
  std::vector<std::pair<bool, int>> expected = {
      {false, kLevelInfo}, {false, kLevelInfo}, {true, kLevelError}, {true, kLevelWarning},
      {true, kLevelError}, {true, kLevelInfo},  {false, kLevelInfo}};
  EXPECT_EQ(kinds, expected);
  // Index 5 is the fourth report, which runs over the Note and summary lines up to the
  // announcement.
  EXPECT_EQ(pieces[5].text,
            "#KRVREF(SDL,/d/io.sbk,IO,3)\nNote: the reader was not looked at\n"
            "Analyzer done: 2 errors and 1 warning\n");
}

// The chunk sizes go from single bytes up to more than the whole text, so reports and lines are
// cut at every possible place; the joined pieces must equal the input, with nothing lost or
// repeated, and the count of pieces must match the one-shot split, so the boundaries are the same.
TEST(ErrorLogTest, TextWrittenInAnyPiecesGivesTheSameReports) {
  // The literals are unsigned int; they widen to size_t for chunk.
  for (size_t chunk : {1u, 2u, 7u, 64u, 4096u}) {
    RecordingSink sink;
    ErrorLog log(&sink);
    std::string_view rest = kRun;
    while (!rest.empty()) {
      log.append(rest.substr(0, chunk));
      // The last chunk can be shorter than chunk, and remove_prefix requires a count no larger
      // than the size, hence the min.
      rest.remove_prefix(std::min(chunk, rest.size()));
    }
    // Without flush, text still held by the log would be missing from the comparison.
    log.flush();
    std::string joined;
    for (const LogPiece& p : sink.pieces) joined += p.text;
    EXPECT_EQ(joined, kRun) << "chunks of " << chunk;
    EXPECT_EQ(sink.pieces.size(), splitLogText(kRun).size()) << "chunks of " << chunk;
  }
}

// Filter entries are separated by commas, and the spaces around them are trimmed. In the second
// case the trailing comma leaves an empty entry, yet only the ERROR 301 report is dropped, so an
// empty entry matches nothing.
TEST(ErrorLogTest, FilterDropsReportsHoldingAnEntryAndKeepsTheOthers) {
  struct Case {
    const char* filter;
    std::vector<std::string> kept;
  };
  const Case cases[] = {
      {"WARNING 5, ERROR 300", {"#KRVREF(SDL,/d/io.sbk,IO)", "#KRVREF(SDL,/d/io.sbk,IO,3)"}},
      {" ERROR 301 ,",
       {"#KRVREF(SDL,/d/demo.ssy,Demo,10)", "#KRVREF(SDL,/d/ctrl.sbk,Ctrl)",
        "#KRVREF(SDL,/d/io.sbk,IO,3)"}},
      // "WARNING 50" is not "WARNING 5": an entry must stand in the report as written.
      {"WARNING 50",
       {"#KRVREF(SDL,/d/demo.ssy,Demo,10)", "#KRVREF(SDL,/d/ctrl.sbk,Ctrl)",
        "#KRVREF(SDL,/d/io.sbk,IO)", "#KRVREF(SDL,/d/io.sbk,IO,3)"}},
  };
  for (const Case& c : cases) {
    RecordingSink sink;
    ErrorLog log(&sink);
    // The filter is set before any text is printed, so every report passes through it.
    log.filter().setFilterText(c.filter);
    log.print(std::string(kRun));
    log.flush();
    std::vector<std::string> kept;
    for (const LogPiece& p : sink.pieces)
      if (p.report) kept.push_back(p.text.substr(0, p.text.find('\n')));
    EXPECT_EQ(kept, c.kept) << c.filter;
    // What is not a report is never filtered.
    EXPECT_EQ(sink.pieces.front().text, "\n");
    EXPECT_EQ(sink.pieces.back().text, "+ Analysis completed\n");
  }
}

// An earlier log is given as the ignore list; a warning is dropped only when both its reference
// line and its warning line stand in that log. A different reference (IO) or a different number
// (6) keeps it.
TEST(ErrorLogTest, WarningsOfTheIgnoreLogAreDroppedErrorsAndOtherWarningsKept) {
  ReportFilter filter;
  filter.setIgnoredReports(
      "#KRVREF(SDL,/d/ctrl.sbk,Ctrl)\nWARNING 5 Diagram Ctrl has no file\n"
      "#KRVREF(SDL,/d/demo.ssy,Demo,10)\nERROR 300 Referenced block B2 not found\n");
  // Each text starts with #KRVREF, so the first piece of its split is the report itself.
  auto report = [](const char* text) { return splitLogText(text).front(); };
  EXPECT_TRUE(
      filter.drops(report("#KRVREF(SDL,/d/ctrl.sbk,Ctrl)\nWARNING 5 Diagram Ctrl has no file\n")));
  EXPECT_FALSE(
      filter.drops(report("#KRVREF(SDL,/d/io.sbk,IO)\nWARNING 5 Diagram Ctrl has no file\n")));
  EXPECT_FALSE(
      filter.drops(report("#KRVREF(SDL,/d/ctrl.sbk,Ctrl)\nWARNING 6 Diagram Ctrl has no file\n")));
  // Only warnings are ever ignored, even when an error stood in the earlier log.
  EXPECT_FALSE(filter.drops(
      report("#KRVREF(SDL,/d/demo.ssy,Demo,10)\nERROR 300 Referenced block B2 not found\n")));
}

// The raised lists follow the piece levels: info 0, warning 1, error 2, one entry per piece.
// "Always" raises for all seven pieces, "Warning" for the two errors and the warning, "Error" for
// the two errors, and "Never" for none.
TEST(ErrorLogTest, TheWindowComesUpForTextAtOrAboveTheShowThreshold) {
  struct Case {
    const char* preference;
    std::vector<int> raised;
  };
  const Case cases[] = {
      {"Always", {0, 0, 2, 1, 2, 0, 0}}, {"Warning", {2, 1, 2}}, {"Error", {2, 2}}, {"Never", {}}};
  for (const Case& c : cases) {
    RecordingSink sink;
    ErrorLog log(&sink);
    log.setShowThreshold(ErrorLog::thresholdForName(c.preference));
    log.print(std::string(kRun));
    log.flush();
    EXPECT_EQ(sink.raised, c.raised) << c.preference;
  }
}

// Downward navigation stops only at reports whose level the navigation level lets through. The
// names are read without regard to case, and an unknown name acts like "Error"; text outside
// reports is never a stop.
TEST(BuildLogTest, NavigationStopsAtTheReportsItsLevelLetThrough) {
  struct Case {
    NavigationLevel level;
    std::vector<std::string> down;
  };
  const Case cases[] = {
      {navigationLevelForName("Error"),
       {"#KRVREF(SDL,/d/demo.ssy,Demo,10)", "#KRVREF(SDL,/d/io.sbk,IO)"}},
      {navigationLevelForName("ERROR AND WARNING"),
       {"#KRVREF(SDL,/d/demo.ssy,Demo,10)", "#KRVREF(SDL,/d/ctrl.sbk,Ctrl)",
        "#KRVREF(SDL,/d/io.sbk,IO)"}},
      {navigationLevelForName("error, warning and info"),
       {"#KRVREF(SDL,/d/demo.ssy,Demo,10)", "#KRVREF(SDL,/d/ctrl.sbk,Ctrl)",
        "#KRVREF(SDL,/d/io.sbk,IO)", "#KRVREF(SDL,/d/io.sbk,IO,3)"}},
      {navigationLevelForName("anything else"),
       {"#KRVREF(SDL,/d/demo.ssy,Demo,10)", "#KRVREF(SDL,/d/io.sbk,IO)"}},
  };
  for (const Case& c : cases) {
    BuildLog log;
    log.setText(kRun);
    log.setNavigationLevel(c.level);
    std::vector<std::string> down;
    while (log.navigateDown()) down.push_back(log.currentReference());
    EXPECT_EQ(down, c.down);
    // Back up again: the same stops in reverse, the last one not repeated.
    std::vector<std::string> up;
    while (log.navigateUp()) up.push_back(log.currentReference());
    std::vector<std::string> expectedUp(c.down.rbegin() + 1, c.down.rend());
    EXPECT_EQ(up, expectedUp);
    // After going all the way up, the position rests on the start of the first stop's reference
    // line.
    EXPECT_EQ(log.text().substr(log.currentPosition(), 4), "#KRV");
  }
}

// The file already exists, so every save asks once. Button 0 overwrites; both 1 and -1 cancel and
// leave the file as it was. The overwrite case comes last, so the two cancel cases still find the
// earlier content.
TEST(BuildLogTest, SaveAsksBeforeOverwritingAndCancelLeavesTheFile) {
  test::ScratchDir dir;
  const std::string path = dir.file(std::string(BuildLog::kDefaultFileName));
  test::writeText(path, "the earlier log\n");
  BuildLog log;
  log.setText(kRun);
  struct Case {
    int button;
    bool saved;
    std::string content;
  };
  const Case cases[] = {{1, false, "the earlier log\n"},
                        {-1, false, "the earlier log\n"},
                        {0, true, std::string(kRun)}};
  for (const Case& c : cases) {
    // A fresh scripted interface per case means asked holds only this case's question.
    test::ScriptedUserInterface ui;
    ui.inOrder.push_back(c.button);
    EXPECT_EQ(log.save(path, ui), c.saved);
    ASSERT_EQ(ui.asked.size(), 1u);
    EXPECT_EQ(ui.asked[0].text, "Overwrite existing file\n" + path + "?");
    EXPECT_EQ(ui.asked[0].buttons, (std::vector<std::string>{"Overwrite", "Cancel"}));
    EXPECT_EQ(test::readText(path), c.content);
  }
}

// A failed open or save reports the file and a reason through ui.errors and keeps the current
// text; the save path fails because its directories do not exist.
TEST(BuildLogTest, OpenAndSaveFailuresNameTheFileAndLeaveTheLog) {
  test::ScratchDir dir;
  BuildLog log;
  log.setText(kRun);
  test::ScriptedUserInterface ui;
  EXPECT_FALSE(log.open(dir.file("missing.log"), ui));
  EXPECT_FALSE(log.save(dir.file("no/such/dir/krvmake.log"), ui));
  ASSERT_EQ(ui.errors.size(), 2u);
  EXPECT_TRUE(ui.errors[0].starts_with("Build Log: Error when loading log in file\n" +
                                       dir.file("missing.log") + ":\n"))
      << ui.errors[0];
  EXPECT_TRUE(ui.errors[1].starts_with("Build Log: Error when saving log from file\n" +
                                       dir.file("no/such/dir/krvmake.log") + ":\n"))
      << ui.errors[1];
  EXPECT_EQ(log.text(), kRun);
  // A saved log opens to the same reports.
  ASSERT_TRUE(log.save(dir.file("again.log"), ui));
  BuildLog other;
  ASSERT_TRUE(other.open(dir.file("again.log"), ui));
  EXPECT_EQ(reportsOf(other.text()), reportsOf(std::string(kRun)));
}

// The search dialog's finding: from where it goes, in which direction, with or without case and
// wrapping; a match in a report makes that report the current one.
TEST(BuildLogTest, SearchFindsTheNextMatchAndMakesItsReportCurrent) {
  // Positions of the matches in kRun, used below as starting points and expected results.
  const std::string run(kRun);
  const size_t e300 = run.find("ERROR 300"), e301 = run.find("ERROR 301");
  const size_t done = run.find("errors and");
  const size_t started = run.find("Analysis started"), completed = run.find("Analysis completed");
  // As a start, npos means from the beginning when searching forward and from the end when
  // searching backward.
  const size_t npos = std::string::npos;
  struct Case {
    LogSearch search;
    size_t from;
    size_t found;
    const char* current;  // the current report's reference afterwards, "" for none
  };
  // The flags, as the cases show, are: match case, search backward, wrap. Case five finds nothing
  // because "error 30" only appears in upper case. Searching forward from e301 without wrap finds
  // nothing, while with wrap it comes round to e300. The empty text and the absent "completed\n+"
  // both find nothing.
  const Case cases[] = {
      {{"error 30", false, false, true}, npos, e300, "#KRVREF(SDL,/d/demo.ssy,Demo,10)"},
      {{"error 30", false, false, true}, e300, e301, "#KRVREF(SDL,/d/io.sbk,IO)"},
      {{"error 30", false, false, false}, e301, npos, ""},
      {{"error 30", false, false, true}, e301, e300, "#KRVREF(SDL,/d/demo.ssy,Demo,10)"},
      {{"error 30", true, false, true}, npos, npos, ""},
      {{"ERROR", true, true, true}, e301, e300, "#KRVREF(SDL,/d/demo.ssy,Demo,10)"},
      {{"ERROR", true, true, false}, e300, npos, ""},
      {{"ERROR", true, true, true}, e300, e301, "#KRVREF(SDL,/d/io.sbk,IO)"},
      // The summary belongs to the last report; the announcements stand outside every report
      // and leave no report current.
      {{"errors and", false, true, true}, npos, done, "#KRVREF(SDL,/d/io.sbk,IO,3)"},
      {{"analysis", false, true, true}, npos, completed, ""},
      {{"analysis", false, false, true}, npos, started, ""},
      {{"", false, false, true}, npos, npos, ""},
      {{"completed\n+", false, false, true}, npos, npos, ""},
  };
  for (const Case& c : cases) {
    BuildLog log;
    log.setText(kRun);
    EXPECT_EQ(log.find(c.search, c.from), c.found) << c.search.text << " from " << c.from;
    // A match inside a report makes that report current, while a match outside any report, or no
    // match, leaves none current.
    EXPECT_EQ(log.currentReference(), c.current) << c.search.text << " from " << c.from;
  }
}

}  // namespace
}  // namespace krv
