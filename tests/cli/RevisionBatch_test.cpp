// -idsector and -rstate through the real trellisor, on copies of the example system and on small
// diagrams made with krvstore: identifiers unique in the whole system afterwards, link endpoints
// that still name the symbols they named, and R-states that step only when a diagram changed.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/Programs.h"
#include "support/TestFiles.h"

namespace krv::test {
namespace {

namespace fs = std::filesystem;

// Runs the command through popen and collects its standard output in 4096-byte reads until fread
// returns 0. If popen fails it returns an empty string, and the exit status from pclose is
// dropped, so callers judge success only by the text.
std::string shell(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
}

// The input goes through a file in a ScratchDir of its own, redirected to krvstore's standard
// input. The 2>&1 folds krvstore's error text into the returned string, so a failed command shows
// up in the text the tests compare.
std::string krvstore(const std::string& args, const std::string& input = "") {
  ScratchDir tmp;
  writeText(tmp.file("in"), input);
  return shell(program("krvstore") + " " + args + " < " + tmp.file("in") + " 2>&1");
}

// Splits on newlines. A trailing newline adds no empty last line, and empty text gives an empty
// vector.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Keeps the part of each "pages" line before the first tab. A line with no tab is kept whole,
// because find returns npos and substr then runs to the end.
std::vector<std::string> pageNames(const std::string& file) {
  std::vector<std::string> names;
  for (const std::string& line : lines(krvstore("pages " + quoteString(file))))
    names.push_back(line.substr(0, line.find('\t')));
  return names;
}

// The node identifiers of every page of a diagram, page by page in page order.
std::vector<long> nodeIds(const std::string& file) {
  std::vector<long> ids;
  // Static, so it is compiled once. It takes the identifier from node lines of the tree listing,
  // for example "  node 57 id=12" gives 12, and it allows a minus sign.
  static const std::regex kId(R"(^\s*node \d+ id=(-?\d+))");
  for (const std::string& page : pageNames(file))
    for (const std::string& line :
         lines(krvstore("tree " + quoteString(file) + " 9 " + quoteString(page)))) {
      std::smatch m;
      if (std::regex_search(line, m, kId)) ids.push_back(std::stol(m[1]));
    }
  return ids;
}

// The identifier of the node on page whose text attribute is text; -1 when none is.
long idOfText(const std::string& file, const std::string& page, const std::string& text) {
  // Holds the identifier of the most recent node line, so a matching text attribute is credited to
  // the node listed just above it.
  long id = -1;
  static const std::regex kId(R"(^\s*node \d+ id=(-?\d+))");
  for (const std::string& line :
       lines(krvstore("tree " + quoteString(file) + " 9 " + quoteString(page)))) {
    std::smatch m;
    if (std::regex_search(line, m, kId)) id = std::stol(m[1]);
    // The closing quote is part of the search, so text "One 1" does not match a node whose text is
    // "One 11".
    if (line.find("attr 12 ") != std::string::npos &&
        line.find(" text=\"" + text + "\"") != std::string::npos)
      return id;
  }
  return -1;
}

// The order matters: the test below expects diagram i of this list in sector i + 1 and expects the
// report lines in this order.
const char* const kDemoSdl[] = {"demo.ssy", "ctrl.sbk",   "controller.spr", "compute.spd",
                                "io.sbk",   "reader.spr", "util.sun",       "worker.spt"};

// Copies only the entries directly in the example directory into the scratch directory, so each
// test works on copies.
void copyDemo(const ScratchDir& dir) {
  for (const auto& e : fs::directory_iterator(KRV_SOURCE_DIR "/examples/demo"))
    fs::copy(e.path(), dir.path);
}

// The demo's one SDL endpoint names the Ctrl block symbol of page Structure by its identifier;
// after the move into sectors every identifier of the system is unique, and the link file and
// the diagram's own endpoint both name the same symbol by its new identifier.
TEST(IdSector, TheDemoGetsSectorsAndItsLinkEndpointFollowsItsSymbol) {
  ScratchDir dir;
  copyDemo(dir);
  // Before the run, the Ctrl symbol has id 10, which is the "symbol 10" the link file refers to,
  // as the checks after the run rely on.
  ASSERT_EQ(idOfText(dir.file("demo.ssy"), "Structure", "Ctrl"), 10);
  ProgramRun r = runTrellisor(dir.path, "-idsector demo.krv");
  ASSERT_EQ(r.exitCode, 0) << r.err;

  std::set<long> all;
  size_t count = 0;
  std::vector<std::string> out = lines(r.out);
  for (size_t i = 0; i < std::size(kDemoSdl); ++i) {
    const std::string file = dir.file(kDemoSdl[i]);
    std::vector<long> ids = nodeIds(file);
    ASSERT_FALSE(ids.empty()) << file;
    // Each sector holds 1048576 identifiers. For i = 0 that is sector 1, 1048576 to 2097151, the
    // same range the second run reports for demo.ssy.
    const long first = (i + 1) * 1048576L, last = first + 1048575;
    for (long id : ids) {
      EXPECT_GE(id, first) << file;
      EXPECT_LE(id, last) << file;
    }
    count += ids.size();
    all.insert(ids.begin(), ids.end());
    // Guards the out[i] read, since the report must have one line for each diagram.
    ASSERT_LT(i, out.size()) << r.out;
    EXPECT_EQ(out[i], file + " id sector " + std::to_string(i + 1) + " (" + std::to_string(first) +
                          "-" + std::to_string(last) + "), " + std::to_string(ids.size()) +
                          " ids renumbered");
  }
  // The set collapses duplicates, so equal sizes mean no identifier appears twice anywhere in the
  // system.
  EXPECT_EQ(all.size(), count) << "an identifier names one node in the whole system";

  const long ctrl = idOfText(dir.file("demo.ssy"), "Structure", "Ctrl");
  const std::string reference = "symbol " + std::to_string(ctrl);
  EXPECT_EQ(krvstore("endpoints " + quoteString(dir.file("demo.ssy"))),
            "(SDL, " + dir.file("demo.ssy") + ", \"" + reference + "\") \"Ctrl block\" 1\n");
  std::string links = readText(dir.file("demo.sli"));
  EXPECT_NE(links.find("1 (SDL, demo.ssy, \"" + reference + "\") \"Ctrl block\" 1\n"),
            std::string::npos)
      << links;
  // The old reference with its closing quote must be gone from the link file.
  EXPECT_EQ(links.find("symbol 10\""), std::string::npos) << links;
  EXPECT_NE(r.out.find(dir.file("demo.sli") + ": 1 endpoint references renumbered"),
            std::string::npos)
      << r.out;
  // The rest of the link file is as it was.
  std::string before = readText(KRV_SOURCE_DIR "/examples/demo/demo.sli");
  // Puts the new reference in place of the 9 characters of "symbol 10" in the pristine copy, so
  // the comparison shows nothing else in the link file changed.
  before.replace(before.find("symbol 10"), 9, reference);
  EXPECT_EQ(links, before);

  ProgramRun check = runTrellisor(dir.path, "-checkdiagrams demo.krv");
  EXPECT_EQ(check.exitCode, 0) << check.out;

  // A second run finds everything in place and writes nothing.
  std::map<std::string, std::string> written;
  // Takes a snapshot of each diagram so the second run can be shown to rewrite none of them.
  for (const char* f : kDemoSdl) written[f] = readText(dir.file(f));
  ProgramRun again = runTrellisor(dir.path, "-idsector demo.krv");
  EXPECT_EQ(again.exitCode, 0) << again.err;
  for (const char* f : kDemoSdl) {
    EXPECT_EQ(readText(dir.file(f)), written[f]) << f;
    EXPECT_NE(again.out.find(dir.file(f) + " id sector "), std::string::npos) << f;
  }
  EXPECT_EQ(again.out.find("endpoint references"), std::string::npos) << again.out;
  EXPECT_NE(
      again.out.find(dir.file("demo.ssy") + " id sector 1 (1048576-2097151), 0 ids renumbered"),
      std::string::npos)
      << again.out;
  EXPECT_EQ(readText(dir.file("demo.sli")), links);
}

// A process diagram with two pages of symbols, an SDL endpoint naming "symbol 11" and a
// recorded sector when one is given.
void makeProcess(const std::string& path, const std::string& name, const std::vector<long>& p1,
                 const std::vector<long>& p2, int sector) {
  // Removes any existing file first, so create starts from an empty diagram.
  fs::remove(path);
  krvstore("create " + quoteString(path) + " " + name + " 5 21 --ascii");
  std::string order = "attr 1 int=21\n";
  // The comma expression increments n after each page is appended, so page One gets id 1 and Two
  // gets id 2 in the page order tree.
  int n = 1;
  for (const char* page : {"One", "Two"})
    order += "node 33 id=" + std::to_string(n) + " extra=0,0 {\n  attr 8 int=" + std::to_string(n) +
             "\n  attr 12 text=\"" + page + "\"\n  attr 29 int=" + std::to_string(n) +
             "\n  attr 50 int=0\n  attr 51 int=0\n}\n",
        ++n;
  krvstore("put-tree " + quoteString(path) + " 9 '!%()PageOrder'", order);
  // Each page gets one symbol per listed id, with the text "<page> <id>", so the same id may
  // appear on both pages and idOfText can find a symbol by its text.
  for (const auto& [page, ids] : {std::pair{"One", p1}, std::pair{"Two", p2}}) {
    std::string t = "attr 13 text=\"" + std::string(page) + "\"\n";
    for (long id : ids)
      t += "node 57 id=" + std::to_string(id) + " extra=0,0 {\n  attr 12 text=\"" + page + " " +
           std::to_string(id) + "\"\n}\n";
    krvstore("put-tree " + quoteString(path) + " 9 " + page, t);
  }
  // The diagram's own endpoint names "symbol 11", the reference the cases follow through the move.
  krvstore("put-tree " + quoteString(path) + " 9 '!%&()LinkEndpoints'",
           "node 119 id=0 extra=0,0 {\n  attr 71 text=\"SDL\"\n}\n"
           "node 120 id=4 extra=0,0 {\n  attr 72 text=\"symbol 11\"\n  attr 12 text=\"S\"\n"
           "  attr 11 int=4\n}\n");
  // A sector of 0 records none, leaving the sector to be chosen on the run.
  if (sector) krvstore("put " + quoteString(path) + " 8 '!%()IdSector'", std::to_string(sector));
}

TEST(IdSector, SectorsAreKeptOrGivenAndIdentifiersFollowTheirFirstNode) {
  struct Case {
    const char* what;
    int recordedP, recordedQ;  // 0: none
    std::vector<long> pOne, pTwo;
    int sectorP, sectorQ;
    std::vector<long> newP;  // the ids of p after the move, page One then page Two
    long symbol11;           // what the endpoint of p names afterwards
  };
  // s1 is the size of a sector, so sN is the first identifier of sector N.
  const long s1 = 1048576, s2 = 2 * s1, s5 = 5 * s1;
  // First case traced: p has no sector and is listed first, so it gets 1, and q gets 2. In tree
  // order 10 becomes s1, 11 becomes s1+1, the second 10 becomes s1+2 and 12 becomes s1+3. The
  // endpoint follows the first node that had 11, giving s1+1. In the fourth case s2+7 and s2+3
  // stay, 11 goes above the largest to s2+8, and the repeated s2+7 becomes s2+9.
  const Case cases[] = {
      {"no sectors yet: in tree order",
       0,
       0,
       {10, 11},
       {10, 12},
       1,
       2,
       {s1, s1 + 1, s1 + 2, s1 + 3},
       s1 + 1},
      {"a recorded sector is kept, the other gets the lowest free",
       0,
       5,
       {11},
       {11},
       1,
       5,
       {s1, s1 + 1},
       s1},
      {"two claims of one sector: the first in tree order keeps it",
       2,
       2,
       {11, 10},
       {},
       2,
       1,
       {s2, s2 + 1},
       s2},
      {"ids already in the sector stay; the others go above the largest",
       2,
       0,
       {s2 + 7, 11, s2 + 3},
       {s2 + 7},
       2,
       1,
       {s2 + 7, s2 + 8, s2 + 3, s2 + 9},
       s2 + 8},
      {"a sector far up: the moved ids go above the one kept",
       5,
       0,
       {s5 + 11, 11},
       {},
       5,
       1,
       {s5 + 11, s5 + 12},
       s5 + 12},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    writeText(dir.file("s.krv"),
              "KRV-SYSTEM-6.3\n[LINKS]\nEndpoints=\"0\"\nFile=s.sli\n[DIAGRAMS]\n"
              "0 5 P p.spr 0 0 P \"\"\n0 5 Q q.spr 0 0 Q \"\"\n");
    // Both endpoints name "symbol 11", one in p and one in q, and the link joins them, so both
    // references must be rewritten while the link line stays.
    writeText(dir.file("s.sli"),
              "[ENDPOINTS]\n1 (SDL, p.spr, \"symbol 11\") \"S\" 4\n2 (SDL, q.spr, \"symbol 11\") "
              "\"T\" 9\n[LINKS]\n1 2 \"refines\"\n\"\"\n");
    makeProcess(dir.file("p.spr"), "P", c.pOne, c.pTwo, c.recordedP);
    // q always holds one symbol, 11 on page One, and only its recorded sector varies by case.
    makeProcess(dir.file("q.spr"), "Q", {11}, {}, c.recordedQ);
    ProgramRun r = runTrellisor(dir.path, "-idsector s.krv");
    ASSERT_EQ(r.exitCode, 0) << c.what << r.err;
    EXPECT_NE(r.out.find(dir.file("p.spr") + " id sector " + std::to_string(c.sectorP) + " "),
              std::string::npos)
        << c.what << r.out;
    EXPECT_NE(r.out.find(dir.file("q.spr") + " id sector " + std::to_string(c.sectorQ) + " "),
              std::string::npos)
        << c.what << r.out;
    EXPECT_EQ(nodeIds(dir.file("p.spr")), c.newP) << c.what;
    EXPECT_EQ(krvstore("cat " + quoteString(dir.file("p.spr")) + " 8 '!%()IdSector'"),
              std::to_string(c.sectorP) + "\n")
        << c.what;
    const std::string reference = "symbol " + std::to_string(c.symbol11);
    EXPECT_EQ(krvstore("endpoints " + quoteString(dir.file("p.spr"))),
              "(SDL, " + dir.file("p.spr") + ", \"" + reference + "\") \"S\" 4\n")
        << c.what;
    std::string links = readText(dir.file("s.sli"));
    EXPECT_NE(links.find("(SDL, p.spr, \"" + reference + "\") \"S\" 4"), std::string::npos)
        << c.what << links;
    // q's new id depends on the sector q got, so it is found by its text "One 11" rather than
    // written into the case.
    const long q = idOfText(dir.file("q.spr"), "One", "One 11");
    EXPECT_NE(links.find("(SDL, q.spr, \"symbol " + std::to_string(q) + "\") \"T\" 9"),
              std::string::npos)
        << c.what << links;
    EXPECT_NE(links.find("1 2 \"refines\""), std::string::npos) << c.what << links;
  }
}

TEST(IdSector, NothingIsWrittenWhenADiagramCannotBeRead) {
  ScratchDir dir;
  copyDemo(dir);
  // An unreadable diagram among the system's diagrams must stop the whole run before any file,
  // link file included, is changed.
  writeText(dir.file("io.sbk"), "not a diagram file");
  ProgramRun r = runTrellisor(dir.path, "-idsector demo.krv");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find(dir.file("io.sbk") + ": "), std::string::npos) << r.err;
  for (const char* f : {"demo.ssy", "ctrl.sbk", "demo.sli"})
    EXPECT_EQ(readText(dir.file(f)), readText(std::string(KRV_SOURCE_DIR "/examples/demo/") + f))
        << f;
}

TEST(RState, StepsOnlyWhenTheDiagramChanged) {
  ScratchDir dir;
  writeText(dir.file("s.krv"), "KRV-SYSTEM-6.3\n[DIAGRAMS]\n0 5 P p.spr 0 0 P \"\"\n");
  makeProcess(dir.file("p.spr"), "P", {10, 11}, {12}, 0);
  const std::string file = dir.file("p.spr");
  // Rewrites page Two with new text on node 12, so the diagram's contents differ from those the
  // last R-state covered.
  auto changePage = [&](const std::string& text) {
    krvstore(
        "put-tree " + quoteString(file) + " 9 Two",
        "attr 13 text=\"Two\"\nnode 57 id=12 extra=0,0 {\n  attr 12 text=\"" + text + "\"\n}\n");
  };
  auto setRState = [&](const std::string& text) {
    krvstore("put " + quoteString(file) + " 8 '!%()RState'", text);
  };
  struct Step {
    const char* what;
    std::function<void()> before;
    int code;
    std::string line;  // after the file name
  };
  // The steps share one file and run in order, each on what the previous step left. R1A is new;
  // with no change it stays; an edit steps it to R1B; from R1Z an edit rolls over to R2A; "draft"
  // cannot be stepped and fails.
  const Step steps[] = {
      {"first run", [] {}, 0, "R-state R1A (new)"},
      {"unchanged", [] {}, 0, "R-state R1A"},
      {"a page edited", [&] { changePage("edited"); }, 0, "R-state R1B (changed since R1A)"},
      {"unchanged again", [] {}, 0, "R-state R1B"},
      {"the letter runs out",
       [&] {
         setRState("R1Z");
         changePage("edited again");
       },
       0, "R-state R2A (changed since R1Z)"},
      {"an R-state that cannot step",
       [&] {
         setRState("draft");
         changePage("edited once more");
       },
       1, ""},
  };
  for (const Step& s : steps) {
    s.before();
    std::string original = readText(file);
    ProgramRun r = runTrellisor(dir.path, "-rstate s.krv");
    EXPECT_EQ(r.exitCode, s.code) << s.what << r.err;
    // On failure the error must name the file, and the diagram must be left byte for byte as it
    // was.
    if (s.code) {
      EXPECT_NE(r.err.find(file + ": the R-state draft cannot be stepped"), std::string::npos)
          << s.what << r.err;
      EXPECT_EQ(readText(file), original) << s.what;
      continue;
    }
    EXPECT_EQ(r.out, file + " " + s.line + "\n") << s.what;
    // A line with no parenthesis means the R-state was kept, and then the file must not be
    // rewritten at all.
    if (s.line.find('(') == std::string::npos) {
      EXPECT_EQ(readText(file), original) << s.what << ": a kept R-state writes nothing";
    }
  }
}

// Together: the ids move first and the R-state covers the diagram as it is afterwards.
TEST(RState, WithIdSectorTheStampCoversTheRenumberedDiagram) {
  ScratchDir dir;
  copyDemo(dir);
  // ctrl.sbk is second in the list, so its sector is 2: 2 × 1048576 = 2097152 up to 3145727. The
  // ids and the R-state appear on one report line for the file.
  ProgramRun r = runTrellisor(dir.path, "-rstate -idsector demo.krv");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find(dir.file("ctrl.sbk") + " id sector 2 (2097152-3145727), 3 ids "
                                              "renumbered, R-state R1A (new)\n"),
            std::string::npos)
      << r.out;
  // The options come in the other order here. No "(new)" and no "changed" on this run shows the
  // stamp from the first run already covered the renumbered diagram.
  ProgramRun again = runTrellisor(dir.path, "-idsector -rstate demo.krv");
  ASSERT_EQ(again.exitCode, 0) << again.err;
  for (const char* f : kDemoSdl)
    EXPECT_NE(again.out.find(dir.file(f) + " id sector "), std::string::npos) << f;
  EXPECT_EQ(again.out.find("(new)"), std::string::npos) << again.out;
  EXPECT_EQ(again.out.find("changed"), std::string::npos) << again.out;
}

}  // namespace
}  // namespace krv::test
