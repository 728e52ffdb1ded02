/*
 * Tests reading system files. readText parses a string, and readFile writes the same string to a
 * scratch file and loads it a block at a time. Both report status, messages, log and a preorder
 * "depth:name" shape, and most cases run through both readers and must agree. The cases cover
 * headers and versions, broken tree levels, section warnings, the fields of each line form, source
 * directories, option imports and links resolved by path. A final test checks that the writer
 * leaves out display-only nodes.
 */
#include <gtest/gtest.h>

#include "model/ModelTestUtil.h"
#include "model/SystemFileReader.h"
#include "model/SystemFileWriter.h"
#include "support/TestFiles.h"

namespace krv {
namespace {

// The four option sections a 6.3 file should hold; a file without them gets one warning per
// missing section.
const char kSections[] =
    "[SOURCE-TARGET-DIRECTORY]\n[VIEWOPTIONS]\n[ANALYSEROPTIONS]\n[MAKEOPTIONS]\n";

// "depth:name" of every node in preorder.
std::string shape(const KRVSystem& system) {
  std::string out;
  // For example, a root A with one child B gives "0:A,1:B", and an empty tree gives "".
  system.walk([&out](KRVNode& n) {
    if (!out.empty()) out += ",";
    out += std::to_string(n.depth()) + ":" + n.name();
    return true;
  });
  return out;
}

struct ReadOutcome {
  bool ok;
  SystemReadStatus status;
  std::string messages;
  std::string log;
  std::string shape;
};

ReadOutcome readText(const std::string& text, KRVSystem& system) {
  KWStringOutputStream log;
  ReadOutcome r;
  // The base file /base/sys.krv makes relative names resolve under /base. For example, the
  // bookmark's sub/t.sdl becomes /base/sub/t.sdl.
  system.setSystemFileName("/base/sys.krv");
  r.status = readSystemFile(text, system, true, log, &r.messages);
  // Only kRead counts as ok. A version report still builds the tree but is not ok.
  r.ok = r.status == SystemReadStatus::kRead;
  r.log = log.str();
  r.shape = shape(system);
  return r;
}

// The same text read from a file, a block at a time, as batch runs read it.
ReadOutcome readFile(const std::string& text, KRVSystem& system) {
  test::ScratchDir dir;
  const std::string path = dir.file("sys.krv");
  test::writeText(path, text);
  KWStringOutputStream log;
  ReadOutcome r;
  r.status = loadSystemFile(path, system, true, log, &r.messages);
  r.ok = r.status == SystemReadStatus::kRead;
  r.log = log.str();
  r.shape = shape(system);
  return r;
}

TEST(SystemFileReader, EdgeCases) {
  struct Case {
    const char* what;
    std::string text;
    bool ok;
    SystemReadStatus status;
    std::string messages;
    std::string log;
    std::string shape;
  };
  const std::string v63 = "KRV-SYSTEM-6.3\n";
  const std::string operatorText = "\nThe SDL system you have just opened has been created";
  // Traced outcomes: node E at level 3 under level-1 D is dropped with ERROR 2307 while reading
  // goes on; a first line below level 0 stops the read with kTreeError and no nodes; a version 3.0
  // tree goes one level down under the chapters "Diagram Structure" and "Associated Documents".
  const Case cases[] = {
      {"current version, text before the header",
       "# note\n[X]\n" + v63 + kSections + "[DIAGRAMS]\n0 1 S s.sdl 0 0 S ''\n", true,
       SystemReadStatus::kRead, "", "", "0:S"},
      {"version 6.2",
       "KRV-SYSTEM-6.2\n" + std::string(kSections) + "[DIAGRAMS]\n0 1 S - 0 0 S ''\n", false,
       SystemReadStatus::kVersionReport,
       "Opening 6.2 system file.\nThe system file will be saved in 6.3 format.\n", "", "0:S"},
      {"no tag", "[DIAGRAMS]\n0 1 S - 0 0 S ''\n", false, SystemReadStatus::kNoHeader,
       "Unrecognized file format: KRV-SYSTEM-* tag not present.", "", ""},
      {"tree level skipped",
       v63 + kSections +
           "[DIAGRAMS]\n0 1 A - 0 0 A ''\n1 2 B - 0 0 B ''\n2 5 C - 0 0 C ''\n"
           "1 2 D - 0 0 D ''\n3 5 E - 0 0 E ''\n",
       true, SystemReadStatus::kRead, "", "ERROR 2307: Tree level incorrect\n", "0:A,1:B,2:C,1:D"},
      {"first line below the root",
       v63 + kSections + "[DIAGRAMS]\n1 1 A - 0 0 A ''\n0 1 B - 0 0 B ''\n", false,
       SystemReadStatus::kTreeError, "",
       "ERROR 2308: [DIAGRAM] section does not start at root level\n", ""},
      {"two tree sections",
       v63 + kSections +
           "[DIAGRAMS]\n0 1 A - 0 0 A ''\n[DIAGRAMS]\n0 1 B - 0 0 B ''\n1 2 C - 0 0 C ''\n",
       true, SystemReadStatus::kRead, "", "WARNING 2288: Repeated [DIAGRAMS] section\n",
       "0:A,0:B,1:C"},
      {"missing sections and no root", v63 + "[DIAGRAMS]\n", true, SystemReadStatus::kRead, "",
       "WARNING 2303: [SOURCE-TARGET-DIRECTORY] section not found\n"
       "WARNING 2304: [VIEWOPTIONS] section not found\n"
       "WARNING 2305: [ANALYSEROPTIONS] section not found\n"
       "WARNING 2306: [MAKEOPTIONS] section not found\n"
       "WARNING 2309: System file contains no root diagram\n",
       ""},
      {"unknown and repeated sections, malformed option line",
       v63 + kSections +
           "[WHATEVER]\nx y\n[MAKEOPTIONS]\nno equals sign\n[PRINTOPTIONS]\n"
           "[PRINTOPTIONS]\n[DIAGRAMS]\n0 1 A - 0 0 A ''\n",
       true, SystemReadStatus::kRead, "",
       "WARNING 2300: Ignoring unrecognized section: [WHATEVER]\n"
       "WARNING 2296: Multiple [MAKEOPTIONS] sections\n"
       "WARNING: Malformed option line\n\"no equals sign\"\n"
       "WARNING 2297: Multiple [PRINTOPTIONS] sections\n",
       "0:A"},
      {"bad drive line",
       v63 + kSections + "[DRIVES]\nC: /mnt/c extra\n[DIAGRAMS]\n0 1 A - 0 0 A ''\n", true,
       SystemReadStatus::kRead, "",
       "ERROR 2299: when parsing [DRIVES] section\nThe line \"C: /mnt/c extra\" is not a drive "
       "followed by a path\nUse the PC Drives dialog to correct the problem.\n\n",
       "0:A"},
      {"missing fields still make a node", v63 + kSections + "[DIAGRAMS]\n0 5\n1 16\n", true,
       SystemReadStatus::kRead, "", "", "0:,1:"},
      {"version 3.0 chapters",
       "KRV-SYSTEM-3.0\n" + std::string(kSections) +
           "[DIAGRAMS]\n0 1 S s.sdl 0 S ''\n1 2 B b.sdl 0 B ''\n[DOCUMENTS]\n1 16 M m.msc 0\n",
       false, SystemReadStatus::kVersionReport, "", "",
       "0:Diagram Structure,1:S,2:B,0:Associated Documents,1:M"},
  };
  for (const Case& c : cases) {
    // Each case runs through both readers, each with a fresh KRVSystem.
    for (auto read : {readText, readFile}) {
      KRVSystem system;
      ReadOutcome r = read(c.text, system);
      EXPECT_EQ(r.ok, c.ok) << c.what;
      EXPECT_EQ(r.status, c.status) << c.what;
      // A version report with no expected messages skips the message check, because its text holds
      // the long operator notice.
      if (c.status != SystemReadStatus::kVersionReport || !c.messages.empty()) {
        EXPECT_EQ(r.messages, c.messages) << c.what;
      }
      EXPECT_EQ(r.log, c.log) << c.what;
      EXPECT_EQ(r.shape, c.shape) << c.what;
    }
  }
}

// A file read a block at a time: lines cut by the end of a block, a line longer than a block,
// blank lines and carriage returns at the cuts, no newline at the very end.
TEST(SystemFileReader, FileReadInBlocksGivesWhatTheTextGives) {
  // Uses CRLF line ends, starting with the header line.
  std::string text = "KRV-SYSTEM-6.3\r\n" + std::string(kSections) + "[DIAGRAMS]\n";
  int n = 0;
  auto add = [&](int level, const std::string& name) {
    text +=
        std::to_string(level) + " 16 " + name + " m" + std::to_string(n++) + ".msc 0 0 - ''\r\n";
  };
  add(0, "Root");
  // Over 700 KiB of lines, so the file read must cut lines at block ends many times.
  while (text.size() < 700 * 1024) {
    add(1, "Chart" + std::to_string(n));
    add(2, "Part" + std::to_string(n));
    // Every 997th step adds blank and whitespace-only lines, so some land at cuts.
    if (n % 997 == 0) text += "\n\n   \n";
  }
  // A 600 KiB name, a single line longer than a block.
  add(1, std::string(600 * 1024, 'L'));
  add(1, "Last");
  // Drops the final "\r\n" so the file ends without a newline.
  text.pop_back();
  text.pop_back();
  KRVSystem fromText, fromFile;
  ReadOutcome a = readText(text, fromText);
  ReadOutcome b = readFile(text, fromFile);
  ASSERT_TRUE(a.ok) << a.messages << a.log;
  EXPECT_EQ(b.status, a.status) << b.messages;
  EXPECT_EQ(b.log, a.log);
  // Sizes are compared first, and equality through EXPECT_TRUE, so a failure does not print
  // megabytes of shape.
  EXPECT_EQ(b.shape.size(), a.shape.size());
  EXPECT_TRUE(b.shape == a.shape);
  EXPECT_TRUE(b.shape.ends_with(",1:Last"));
}

// A 4.2 file gives the version headline, then the operator notice directly after it, once, ending
// with the advice line.
TEST(SystemFileReader, OldVersionsGetTheOperatorReportOnce) {
  KRVSystem system;
  ReadOutcome r = readText("KRV-SYSTEM-4.2\n[DIAGRAMS]\n0 1 S - 0 0 S ''\n", system);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.status, SystemReadStatus::kVersionReport);
  std::string expected = "Opening 4.2 system file.\nThe system file will be saved in 6.3 format.\n";
  ASSERT_EQ(r.messages.substr(0, expected.size()), expected);
  EXPECT_EQ(r.messages.find("\nThe SDL system you have just opened has been created using a "
                            "previous\nversion of Vantril."),
            expected.size());
  EXPECT_TRUE(r.messages.ends_with("update your code to resolve incompatibility problems.\n"));

  KRVSystem quiet;
  // In quiet mode the same read gives no messages and counts as ok, but versionChanged still
  // records the old version.
  quiet.setQuietVersion(true);
  r = readText("KRV-SYSTEM-4.2\n[DIAGRAMS]\n0 1 S - 0 0 S ''\n", quiet);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.messages, "");
  EXPECT_TRUE(quiet.versionChanged());
}

// Traced fields: in line "1 105 P $HOME/p.sdl 3 11", the 3 must give virtuality 1, a set marker
// and a collapsed node, and 11 is the time stamp. "$HOME" is kept as written, and the chapter's "7
// First page" splits into chapter 7 and page "First page".
TEST(SystemFileReader, FieldsOfEachLineForm) {
  KRVSystem system;
  ReadOutcome r = readText("KRV-SYSTEM-6.3\n" + std::string(kSections) +
                               "[DIAGRAMS]\n"
                               "0 23 \"Ch 1\" \"\" 8 5 \"7 First page\" ''\n"
                               "1 105 P $HOME/p.sdl 3 11 \"\" ''\n"
                               "2 1005 i1 \"x\" \"y z\" 1\n"
                               "1 16 M - 0 0 - ''\n"
                               "1 22 Mod - 1 0 \"more text\"\n"
                               "1 55 B \"#KRVREF(SDL,sub/t.sdl(1))\" 4 0 0 \"\"\n",
                           system);
  EXPECT_EQ(r.log, "");
  const KRVNode& ch = *system.roots()[0];
  EXPECT_EQ(ch.name(), "Ch 1");
  EXPECT_EQ(static_cast<const AreaNode&>(ch).chapterNumber(), 7);
  EXPECT_EQ(*const_cast<AreaNode&>(static_cast<const AreaNode&>(ch)).pageNameField(), "First page");
  EXPECT_EQ(static_cast<const OFileNode&>(ch).fileName(), "") << "empty quoted file: none";
  EXPECT_EQ(system.selectedNode(), &ch);
  const auto& p = static_cast<const DiagramNode&>(*ch.child(0));
  EXPECT_EQ(p.fileName(), "$HOME/p.sdl");
  EXPECT_EQ(p.virtuality(), 1);
  EXPECT_TRUE(p.marker());
  EXPECT_FALSE(p.expanded());
  EXPECT_EQ(p.timeStamp(), 11u);
  EXPECT_EQ(p.docName(), "");
  const auto& inst = static_cast<const InstanceNode&>(*p.child(0));
  EXPECT_EQ(inst.firstText, "x");
  EXPECT_EQ(inst.secondText, "y z");
  EXPECT_TRUE(inst.flag);
  // The instance's own line has no such field, and it is expected to be collapsed because its
  // parent is.
  EXPECT_FALSE(inst.expanded()) << "its parent is collapsed";
  EXPECT_EQ(static_cast<const ModuleNode&>(*ch.child(2)).extraText, "more text");
  EXPECT_TRUE(static_cast<const ModuleNode&>(*ch.child(2)).chapterMarker());
  const auto& b = static_cast<const BookmarkNode&>(*ch.child(3));
  // The relative path inside #KRVREF is made absolute against /base, and this bookmark is expected
  // to be hidden.
  EXPECT_EQ(b.reference, "#KRVREF(SDL,/base/sub/t.sdl(1))");
  EXPECT_FALSE(b.shown());
}

// Relative file names resolve against the source directory, taken relative to the system file's
// directory /proj/sys. ".." steps up to /proj, and a quoted absolute directory is used as it
// stands, even when the section comes after the tree.
TEST(SystemFileReader, RelativePathsFollowTheSourceDirectory) {
  struct Case {
    std::string sourceLine;
    std::string file;
  };
  const Case cases[] = {
      {"", "/proj/sys/d/a.sdl"},
      {"SourceDirectory=src\n", "/proj/sys/src/d/a.sdl"},
      {"SourceDirectory=\"/abs dir\"\n", "/abs dir/d/a.sdl"},
      {"SourceDirectory=../other\n", "/proj/other/d/a.sdl"},
  };
  for (const Case& c : cases) {
    KRVSystem system;
    system.setSystemFileName("/proj/sys/x.krv");
    KWStringOutputStream log;
    std::string messages;
    std::string text =
        "KRV-SYSTEM-6.3\n[DIAGRAMS]\n0 1 A d/a.sdl 0 0 A ''\n"
        "[SOURCE-TARGET-DIRECTORY]\n" +
        c.sourceLine;
    ASSERT_EQ(readSystemFile(text, system, true, log, &messages), SystemReadStatus::kRead);
    EXPECT_EQ(static_cast<OFileNode&>(*system.roots()[0]).fileName(), c.file) << c.sourceLine;
    std::string written = writeSystemFile(system);
    // Writing gives back the original relative name, so resolving does not change what is saved.
    EXPECT_NE(written.find("\n0 1 A d/a.sdl 0 0 A \"\"\n"), std::string::npos) << written;
  }
}

TEST(SystemFileReader, OptionsFileImportsOnlyOptionSections) {
  KRVSystem system;
  KWStringOutputStream log;
  // Only option sections are taken. The tree is ignored, the source directory is set, and
  // [MAKEOPTIONS] lines are kept, while [VIEWOPTIONS] is not kept.
  readOptionSections(
      "[DIAGRAMS]\n0 1 A - 0 0 A ''\n[SOURCE-TARGET-DIRECTORY]\n"
      "SourceDirectory=\"my src\"\n[MAKEOPTIONS]\nA=1\n[VIEWOPTIONS]\nB=2\n",
      system, log);
  EXPECT_TRUE(system.roots().empty());
  EXPECT_EQ(system.directorySettings().sourceDirectory, "my src");
  EXPECT_EQ(system.keptSections()["[MAKEOPTIONS]"], std::vector<std::string>{"A=1"});
  EXPECT_EQ(system.keptSections().count("[VIEWOPTIONS]"), 0u);
  std::string err;
  EXPECT_FALSE(importOptionsFile("/nonexistent/opts", system, log, &err));
  // A missing options file fails, with a message that puts the path on its own line.
  EXPECT_EQ(err, "Cannot open options file\n/nonexistent/opts\n");
}

// A link field is a list of quoted paths, each step being "type name/" from the roots down. For
// example, '23 Ch/5 target/' finds the type 23 root named Ch, then its type 5 child named target.
// The first field gives direction 0, and the second field's link is labelled "Depending on Sys".
TEST(SystemFileReader, LinksAreResolvedByPath) {
  KRVSystem system;
  ReadOutcome r =
      readText("KRV-SYSTEM-6.3\n" + std::string(kSections) +
                   "[DIAGRAMS]\n"
                   "0 5 \"user a\" - 0 0 U \"'23 Ch/5 target/', '1 missing/'\" \"'1 Sys/'\"\n"
                   "0 1 Sys - 0 0 Sys ''\n"
                   "0 23 Ch - 0 0 0 ''\n"
                   "1 5 target - 0 0 target ''\n",
               system);
  auto& user = static_cast<OFileNode&>(*system.roots()[0]);
  ASSERT_EQ(user.links().size(), 2u);
  EXPECT_EQ(user.links()[0]->target(), system.roots()[2]->child(0));
  EXPECT_EQ(user.links()[0]->direction(), 0);
  EXPECT_EQ(user.links()[1]->target(), system.roots()[1].get());
  EXPECT_EQ(user.links()[1]->label(), "Depending on Sys");
  // The target that names no node is reported and written back as it was read.
  EXPECT_NE(r.log.find("WARNING: The link target '1 missing/' of user a names no document; it "
                       "is kept as it stands\n"),
            std::string::npos)
      << r.log;
  EXPECT_NE(writeSystemFile(system).find("\"'23 Ch/5 target/', '1 missing/'\""), std::string::npos)
      << writeSystemFile(system);
}

// Many chapters share a label and only the last holds the target: it is found all the same,
// whatever the number, and each of many such links is found at the cost of its own path.
TEST(SystemFileReader, LinksAmongManyLookAlikeChaptersAreAllFound) {
  // Every chapter is named Design, and page i links to page (i+1) mod chapters, so the last page
  // links back to the first. The first step of each path matches every chapter, and only one
  // chapter holds the named page.
  for (int chapters : {65, 300}) {
    std::string text = "KRV-SYSTEM-6.3\n" + std::string(kSections) + "[DIAGRAMS]\n";
    for (int i = 0; i < chapters; ++i) {
      text += "0 23 Design - 0 0 0 ''\n";
      text += "1 5 \"p" + std::to_string(i) + "\" - 0 0 P \"'23 Design/5 p" +
              std::to_string((i + 1) % chapters) + "/'\" ''\n";
    }
    KRVSystem system;
    ReadOutcome r = readText(text, system);
    // No link may go unresolved at either count.
    EXPECT_EQ(r.log.find("names no document"), std::string::npos) << chapters << r.log;
    for (int i = 0; i < chapters; ++i) {
      auto& owner = static_cast<OFileNode&>(*system.roots()[static_cast<size_t>(i)]->child(0));
      ASSERT_EQ(owner.links().size(), 1u) << chapters << " " << i;
      EXPECT_EQ(owner.links()[0]->target(),
                system.roots()[static_cast<size_t>((i + 1) % chapters)]->child(0))
          << chapters << " " << i;
    }
  }
}

}  // namespace
}  // namespace krv

namespace krv {
namespace {

// Page, "more", group and directory rows and the type 46 heading are display-only and give no
// lines. Top has no file, so it is written as %unconnected%.
TEST(SystemFileWriter, DisplayNodesAreNeverWritten) {
  KRVSystem system;
  system.setSystemFileName("/p/s.krv");
  auto top = NodeFactory::forType(1);
  top->setName("Top");
  top->setDisplayState(true, true);
  std::unique_ptr<KWTreeNode> page = NodeFactory::page("page 1");
  ASSERT_TRUE(top->insert(page, KWTreeNode::kLastChild));
  std::unique_ptr<KWTreeNode> more = NodeFactory::more("...");
  ASSERT_TRUE(top->insert(more, KWTreeNode::kLastChild));
  std::unique_ptr<KWTreeNode> groupRow = NodeFactory::groupRow("g");
  ASSERT_TRUE(top->insert(groupRow, KWTreeNode::kLastChild));
  system.addRoot(NodeFactory::directory("System file"));
  system.addRoot(std::move(top));
  auto heading = NodeFactory::forType(46);
  heading->setName("Heading");
  system.addRoot(std::move(heading));
  std::string text = writeSystemFile(system);
  // 11 is the length of "[DIAGRAMS]\n".
  size_t start = text.find("[DIAGRAMS]\n") + 11;
  // The tree must be the only text between its header and [VIEWOPTIONS], so the writer puts
  // [VIEWOPTIONS] straight after the tree.
  EXPECT_EQ(text.substr(start, text.find("[VIEWOPTIONS]") - start),
            "0 1 Top %unconnected% 0 0 Top \"\"\n");
}

}  // namespace
}  // namespace krv
