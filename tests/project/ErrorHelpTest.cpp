// Help in the build log: the explanation of a report's number from the shipped error texts, and
// the build log's section of the user guide, as a window or through the help viewer.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "project/ErrorHelp.h"
#include "project/HelpCommands.h"
#include "support/ScriptedUserInterface.h"
#include "support/TestFiles.h"

namespace krv {
namespace {

namespace fs = std::filesystem;

TEST(ErrorHelp, TheReportNumberIsTakenFromTheMessageLine) {
  struct Case {
    const char* report;
    const char* number;  // empty: none
  };
  // Only a line that begins with an exact upper-case kind, a space and a whole number counts. So
  // "ERRORS 3", "30x", a missing number, lower case and an empty report all give none.
  const Case cases[] = {
      {"#KRVREF(SDL,/d/demo.ssy,Demo,10)\nERROR 300 Referenced block B2 not found\n", "ERROR 300"},
      {"#KRVREF(SDL,,IO)\nWARNING 5 Diagram IO has no file\n", "WARNING 5"},
      {"#KRVORDER(3)\nERROR 311\n", "ERROR 311"},
      // The reference line may hold anything; only a line that begins with the kind counts.
      {"#KRVREF(SDL,/d/ERROR 7.ssy,Demo)\nmake: *** [krvsystem] Error 2\nERROR 321 make failed\n",
       "ERROR 321"},
      {"#KRVREF(SDL,/d/demo.ssy,Demo)\nERRORS 3 in Demo\n", ""},
      {"#KRVREF(SDL,/d/demo.ssy,Demo)\nERROR 30x strange\n", ""},
      {"#KRVREF(SDL,/d/demo.ssy,Demo)\nERROR \n", ""},
      {"#KRVREF(SDL,/d/demo.ssy,Demo)\nerror 300 lower case\n", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    std::optional<ReportNumber> n = reportNumberOf(c.report);
    EXPECT_EQ(n ? n->text() : "", c.number) << c.report;
  }
}

TEST(ErrorHelp, EveryNumberTheAnalyzerReportsIsExplainedByItsOwnEntry) {
  const std::string path = errorTextsPath();
  // The path must be the canonical path of the shipped data/errors.txt.
  ASSERT_EQ(path, fs::canonical(KRV_SOURCE_DIR "/data/errors.txt").string());
  const std::string texts = test::readText(path);
  const ReportNumber reported[] = {{"WARNING", 5}, {"ERROR", 300}, {"ERROR", 301}, {"ERROR", 302},
                                   {"ERROR", 303}, {"ERROR", 304}, {"ERROR", 310}, {"ERROR", 311},
                                   {"ERROR", 312}, {"ERROR", 313}, {"ERROR", 320}, {"ERROR", 321}};
  for (const ReportNumber& n : reported) {
    std::optional<std::string> text = errorExplanation(texts, n);
    ASSERT_TRUE(text) << n.text();
    EXPECT_GT(text->size(), 40u) << n.text();
    // One entry only: it stops before the next heading and holds no comment.
    EXPECT_EQ(text->find("ERROR 3"), std::string::npos) << n.text() << ":\n" << *text;
    EXPECT_EQ(text->find("\n#"), std::string::npos) << n.text();
    EXPECT_EQ(text->back(), '\n');
    EXPECT_NE(text->front(), '\n');
  }
  // The kind is part of the number.
  EXPECT_FALSE(errorExplanation(texts, {"WARNING", 300}));
  EXPECT_FALSE(errorExplanation(texts, {"ERROR", 5}));
  // ERROR 3 must not match entry 300 by its prefix.
  EXPECT_FALSE(errorExplanation(texts, {"ERROR", 3}));
}

TEST(ErrorHelp, HelpOnErrorShowsTheEntryOrSaysThereIsNone) {
  struct Case {
    const char* report;
    const char* shown;  // the beginning of "title: text"
  };
  const Case cases[] = {
      {"#KRVREF(SDL,/d/demo.ssy,Demo,10)\nERROR 300 Referenced block B2 not found\n",
       "Help On ERROR 300: ERROR 300\n\nA reference symbol in a diagram names a document"},
      {"#KRVREF(SDL,,IO)\nWARNING 5 Diagram IO has no file\n",
       "Help On WARNING 5: WARNING 5\n\nA document of the analysed part"},
      {"#KRVREF(SDL,/d/demo.ssy,Demo)\nWARNING 77 Something new\n",
       "Help On Error: There is no help text for WARNING 77."},
      {"#KRVREF(SDL,/d/demo.ssy,Demo)\nsomething without a number\n",
       "Help On Error: The current report carries no error number."},
  };
  // A number without an entry and a report without a number both get a text, not an error.
  for (const Case& c : cases) {
    test::ScriptedUserInterface ui;
    showErrorHelp(ui, c.report);
    ASSERT_EQ(ui.texts.size(), 1u) << c.report;
    EXPECT_TRUE(ui.texts[0].starts_with(c.shown)) << ui.texts[0];
    EXPECT_TRUE(ui.errors.empty());
  }
}

TEST(ErrorHelp, HelpOnTheLogShowsTheGuidesBuildLogSection) {
  const std::string guide = fs::canonical(KRV_SOURCE_DIR "/docs/user-guide.md").string();
  std::vector<std::string> started;
  auto viewer = [&](const std::string& url, std::string*) {
    started.push_back(url);
    return true;
  };
  {
    // Inside this block, BROWSER is set through EnvVar with no value. The section is then shown as
    // text and the viewer is never started.
    test::EnvVar browser("BROWSER");
    test::ScriptedUserInterface ui;
    showBuildLogHelp(ui, viewer);
    EXPECT_TRUE(started.empty());
    ASSERT_EQ(ui.texts.size(), 1u);
    const std::string& text = ui.texts[0];
    EXPECT_TRUE(text.starts_with("On The build log: ## The build log\n")) << text.substr(0, 80);
    EXPECT_NE(text.find("Help On Error"), std::string::npos) << text;
    // Only the section: the next one is left out.
    EXPECT_EQ(text.find("\n## "), std::string::npos) << text;
  }
  // With BROWSER set, the viewer gets a file URL whose anchor is guideAnchor("The build log").
  test::EnvVar browser("BROWSER", "viewer %s");
  test::ScriptedUserInterface ui;
  showBuildLogHelp(ui, viewer);
  EXPECT_EQ(started, std::vector<std::string>{"file://" + guide + "#the-build-log"});
  EXPECT_EQ(ui.statuses, std::vector<std::string>{"Help Viewer started"});
}

TEST(ErrorHelp, GuideSectionsAndTheirAnchors) {
  const std::string guide =
      "# Guide\nintro\n## First part\none\n### Deeper\nmore\n## Second\ntwo\n";
  EXPECT_EQ(guideSection(guide, "First part"), "## First part\none\n### Deeper\nmore\n");
  EXPECT_EQ(guideSection(guide, "Second"), "## Second\ntwo\n");
  // A title must match in full, and a ### heading does not start a section.
  EXPECT_EQ(guideSection(guide, "First"), "");
  EXPECT_EQ(guideSection(guide, "Deeper"), "");
  EXPECT_EQ(guideAnchor("The build log"), "the-build-log");
  EXPECT_EQ(guideAnchor("Keys in the tree"), "keys-in-the-tree");
  // The anchor is lower case, with spaces turned into hyphens and the comma and ! dropped.
  EXPECT_EQ(guideAnchor("Log Options, and filters!"), "log-options-and-filters");
}

}  // namespace
}  // namespace krv
