// Opening a system: the log of a clean open, the document checks, the reports and failures.
#include <gtest/gtest.h>
#include <unistd.h>

#include "project/CurrentSystem.h"
#include "project/OpenBookmark.h"
#include "project/ProjectTestUtil.h"
#include "support/ScriptedUserInterface.h"

namespace krv {
namespace {

namespace fs = std::filesystem;

// Collects the names of the direct children of kind kPage, in child order. Deeper nodes are not
// looked at, and a node without pages gives an empty vector.
std::vector<std::string> pageNames(const KRVNode& node) {
  std::vector<std::string> names;
  for (size_t i = 0; i < node.childCount(); ++i)
    if (node.child(i)->kind() == NodeKind::kPage) names.push_back(node.child(i)->name());
  return names;
}

// Returns the first direct child with that name. If there is none, it records a non-fatal failure
// and returns the node itself, so the caller still gets a live reference and the test runs on to
// its own checks.
const KRVNode& childNamed(const KRVNode& node, std::string_view name) {
  for (size_t i = 0; i < node.childCount(); ++i)
    if (node.child(i)->name() == name) return *node.child(i);
  ADD_FAILURE() << "no child " << name;
  return node;
}

// The demo is copied into a scratch directory, so the open works on copies and every path in the
// log starts with the scratch path.
TEST(OpenSystem, ExampleSystemOpensWithoutProblems) {
  test::ScratchDir dir;
  fs::copy(KRV_SOURCE_DIR "/examples/demo", dir.path, fs::copy_options::recursive);
  CurrentSystem current;
  KWStringOutputStream log;
  current.setLog(&log);
  std::string err, reports;
  ASSERT_TRUE(current.openSystem(dir.path + "/demo.krv", true, &err, &reports)) << err;
  // A clean open logs just three things: the opening line, the link file line and the completion
  // line. Any document check report would appear between them.
  EXPECT_EQ(log.str(), "+ Opening system " + dir.path + "/demo.krv\n\nProcessing link file " +
                           dir.path + "/demo.sli...\n+ Open complete\n");
  EXPECT_EQ(reports, "");
  EXPECT_EQ(current.systemFileName(), dir.path + "/demo.krv");
  ASSERT_EQ(current.roots().size(), 4u);
  // The first root's first child is the Demo document, and its pages are listed in the order the
  // file gives them.
  const KRVNode& demo = *current.roots()[0]->child(0);
  EXPECT_EQ(demo.name(), "Demo");
  EXPECT_EQ(pageNames(demo), (std::vector<std::string>{"Structure", "Signals"}));
  EXPECT_EQ(current.links().endpoints().size(), 3u);
  EXPECT_EQ(current.links().links().size(), 2u);
  EXPECT_TRUE(current.linkFileLoaded());
  // Both the modified report and the Save menu label show that a fresh open leaves nothing to
  // save.
  EXPECT_EQ(current.modifiedReport(), "System file is not modified\n");
  EXPECT_EQ(current.saveMenuLabel(), "&Save (not needed)\tCtrl+S");
}

// The committed diagram files are what the script writes from its text, byte for byte.
TEST(OpenSystem, ExampleDiagramsAreWhatTheScriptWrites) {
  test::ScratchDir dir;
  // The script gets the krvstore tool of this build and the scratch directory as its output place.
  // Its own output is thrown away, and only its exit status is checked.
  const std::string cmd = "sh " KRV_SOURCE_DIR "/examples/demo/make-demo.sh " + test::binDir() +
                          "/krvstore " + dir.path + " >/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  int compared = 0;
  // Every file the script wrote is compared, by name, with the committed file in examples/demo.
  for (const auto& entry : fs::directory_iterator(dir.path)) {
    const std::string name = entry.path().filename().string();
    EXPECT_EQ(test::readText(entry.path().string()),
              test::readText(KRV_SOURCE_DIR "/examples/demo/" + name))
        << name << " differs from what make-demo.sh writes";
    ++compared;
  }
  // The count fixes how many files the script writes, so the test fails if the script writes one
  // file fewer or one file more.
  EXPECT_EQ(compared, 10);
}

// Documents whose files disagree with the system file, are missing or too new.
TEST(OpenSystem, DocumentChecksReportAndKeepSystemFileValues) {
  // Each diagram file is set up to trip one check. named.ssy carries another name, typed.sbk
  // another type, and future.ssy carries file version 30, which the log reports as a bad file
  // version.
  test::ScratchDir dir;
  const std::string d = dir.path;
  test::writeDiagram(d + "/named.ssy", "Other", 1);
  test::writeDiagram(d + "/typed.sbk", "Typed", 2);
  test::writeDiagram(d + "/paged.sbk", "Paged", 2, 21, 3);
  test::writeDiagram(d + "/future.ssy", "Future", 1, 30);
  // In each tree line the second field is the type. The log below reports type 5 as Process and
  // type 1 as System. Paged's type 2 matches its file, so Paged gets no report.
  test::writeText(d + "/s.krv", std::string("KRV-SYSTEM-6.3\n") + test::kPlainSections +
                                    "[DIAGRAMS]\n"
                                    "0 1 Named named.ssy 0 0 Named \"\"\n"
                                    "1 5 Typed typed.sbk 0 0 Typed \"\"\n"
                                    "1 2 Paged paged.sbk 0 0 Paged \"\"\n"
                                    "1 5 Gone1 gone1.spr 0 0 Gone1 \"\"\n"
                                    "1 33 Gone2 gone2.txt 0 0 \"\" \"\"\n"
                                    "1 5 Gone3 gone3.spr 0 0 Gone3 \"\"\n"
                                    "1 1 Future future.ssy 0 0 Future \"\"\n");
  CurrentSystem current;
  KWStringOutputStream log;
  current.setLog(&log);
  std::string err;
  ASSERT_TRUE(current.openSystem(d + "/s.krv", false, &err)) << err;
  // The missing-file reason is the system's error text, the same for each absent file.
  const std::string gone = "No such file or directory";
  // Only Gone1's missing file is reported; the suppression note after it silences Gone2 and Gone3.
  // Future's bad version is another kind of error, so it is still reported after the suppression.
  EXPECT_EQ(log.str(),
            "+ Opening system " + d + "/s.krv\n\n" + "Name mismatch:\nThe name of " + d +
                "/named.ssy\nis Named according to the system "
                "file,\nbut the file contains the name Other.\nKeeping the system file name.\n\n" +
                "Type mismatch:\nThe type of " + d +
                "/typed.sbk\nis Process according to the "
                "system file,\nbut the file contains a document of type Block. Keeping the system "
                "file type.\n\n" +
                "Process Gone1\nCould not access " + d + "/gone1.spr\n" + gone + "\n\n" +
                "Suppressing this kind of error for now.\n\n" + "System Future\nCould not access " +
                d + "/future.ssy\nBad file version 30\n\n" + "+ Open complete\n");
  // Despite the mismatches, the node keeps the name and type from the system file, not from the
  // document's file.
  const KRVNode& named = *current.roots()[0];
  EXPECT_EQ(named.name(), "Named");
  EXPECT_EQ(childNamed(named, "Typed").type(), 5);
  EXPECT_EQ(pageNames(childNamed(named, "Paged")),
            (std::vector<std::string>{"Page1", "Page2", "Page3"}));
  // Gone2 and Gone3 were never logged, but each node still carries its file error.
  for (const char* name : {"Gone2", "Gone3"})
    EXPECT_TRUE(static_cast<const OFileNode&>(childNamed(named, name)).hasFileError())
        << name << ": a suppressed report still marks the node";
}

// The checks look a missing directory up once for all its documents: each still gets the
// reason a look-up of its own would give, and a directory made since the last open counts.
TEST(OpenSystem, DocumentsOfAMissingDirectoryAreEachMissing) {
  // The directory "none" is never created. "here" holds c.spr only. "plain" is a regular file, so
  // any path through it fails with a different reason from a missing directory.
  test::ScratchDir dir;
  const std::string d = dir.path;
  std::filesystem::create_directories(d + "/here");
  test::writeDiagram(d + "/here/c.spr", "C", 5);
  test::writeText(d + "/plain", "not a directory\n");
  test::writeText(d + "/s.krv", std::string("KRV-SYSTEM-6.3\n") + test::kPlainSections +
                                    "[DIAGRAMS]\n"
                                    "0 1 Top %unconnected% 0 0 Top \"\"\n"
                                    "1 5 A none/a.spr 0 0 A \"\"\n"
                                    "1 33 B none/b.txt 0 0 \"\" \"\"\n"
                                    "1 5 C here/c.spr 0 0 C \"\"\n"
                                    "1 5 D here/d.spr 0 0 D \"\"\n"
                                    "1 5 E plain/e.spr 0 0 E \"\"\n"
                                    "1 5 F none/deeper/f.spr 0 0 F \"\"\n");
  // An empty reason means the document was found. F sits two levels under the missing directory
  // and still gets the same reason as its siblings.
  const std::pair<const char*, const char*> expected[] = {{"A", "No such file or directory"},
                                                          {"B", "No such file or directory"},
                                                          {"C", ""},
                                                          {"D", "No such file or directory"},
                                                          {"E", "Not a directory"},
                                                          {"F", "No such file or directory"}};
  // Reopens the same system file into the given CurrentSystem. It returns null on an empty tree,
  // so the ASSERT_NE stops the test before a dereference.
  auto open = [&d](CurrentSystem& current) {
    std::string err;
    EXPECT_TRUE(current.openSystem(d + "/s.krv", false, &err)) << err;
    return current.roots().empty() ? nullptr : current.roots()[0].get();
  };
  CurrentSystem current;
  KWStringOutputStream log;
  current.setLog(&log);
  const KRVNode* top = open(current);
  ASSERT_NE(top, nullptr);
  for (const auto& [name, reason] : expected)
    EXPECT_EQ(static_cast<const OFileNode&>(childNamed(*top, name)).fileError(), reason) << name;

  // Once "none" and a.spr exist, the reopen finds A. B's own file is still missing, so it keeps
  // its reason; the missing directory is not remembered from the open before.
  std::filesystem::create_directories(d + "/none");
  test::writeDiagram(d + "/none/a.spr", "A", 5);
  top = open(current);
  ASSERT_NE(top, nullptr);
  EXPECT_FALSE(static_cast<const OFileNode&>(childNamed(*top, "A")).hasFileError());
  EXPECT_EQ(static_cast<const OFileNode&>(childNamed(*top, "B")).fileError(),
            "No such file or directory");
}

// One case of an open that succeeds but reports something along the way.
struct ReportCase {
  const char* name;
  std::string systemText;
  // An '@' in the expected text stands for the scratch directory, which is unknown when the table
  // is built.
  std::string expectedLog;  // between the opening line and "+ Open complete"
  std::string expectedReports;
};

TEST(OpenSystem, ReportsOfTheOpen) {
  // A single root whose file is %unconnected%, so no document check adds to the log and only the
  // case's own report shows.
  const std::string tree = "[DIAGRAMS]\n0 5 P %unconnected% 0 0 P \"\"\n";
  const ReportCase cases[] = {
      {"version 6.2", std::string("KRV-SYSTEM-6.2\n") + test::kPlainSections + tree, "",
       "Opening 6.2 system file.\nThe system file will be saved in 6.3 format.\n"},
      {"missing link file",
       std::string("KRV-SYSTEM-6.3\n") + test::kPlainSections + "[LINKS]\nFile=gone.sli\n" + tree,
       "Processing link file @/gone.sli...\nCould not open link file\n@/gone.sli\n", ""},
      {"retired header import",
       std::string("KRV-SYSTEM-6.3\n") + test::kPlainSections +
           "[H2SDLOPTIONS]\nPreprocessor=cpp\n" + tree,
       "\n\nWarning: H2SDL is not supported in this version. For more information\n read the "
       "Release Notes and the CPP2SDL Migration Guide.\n",
       ""},
  };
  for (const ReportCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScratchDir dir;
    test::writeText(dir.path + "/s.krv", c.systemText);
    CurrentSystem current;
    KWStringOutputStream log;
    current.setLog(&log);
    std::string err, reports;
    ASSERT_TRUE(current.openSystem(dir.path + "/s.krv", true, &err, &reports)) << err;
    std::string expected = c.expectedLog;
    // Replaces each '@' with the scratch path before the log is compared.
    for (size_t at; (at = expected.find('@')) != std::string::npos;)
      expected.replace(at, 1, dir.path);
    EXPECT_EQ(log.str(),
              "+ Opening system " + dir.path + "/s.krv\n\n" + expected + "+ Open complete\n");
    EXPECT_EQ(reports, c.expectedReports);
    // A report never stops the tree from being read: each case still ends with its one root.
    EXPECT_EQ(current.roots().size(), 1u) << "the tree is read in every case";
  }
}

// The interactive open gives a short message that points to the log. The non-interactive open
// gives the parse reason itself.
TEST(OpenSystem, UnreadableSystemFileFails) {
  test::ScratchDir dir;
  test::writeText(dir.path + "/bad.krv", "no header here\n");
  CurrentSystem current;
  KWStringOutputStream log;
  current.setLog(&log);
  std::string err;
  EXPECT_FALSE(current.openSystem(dir.path + "/bad.krv", true, &err));
  EXPECT_EQ(err, "Could not read system file\n" + dir.path +
                     "/bad.krv\n\nSee Trellisor Log for details.");
  EXPECT_FALSE(current.openSystem(dir.path + "/bad.krv", false, &err));
  EXPECT_EQ(err, "when loading system file\n" + dir.path +
                     "/bad.krv:\nUnrecognized file format: KRV-SYSTEM-* tag not present.");
  // Nothing was open before the failures, so the tree and the file name are still empty.
  EXPECT_TRUE(current.roots().empty());
  EXPECT_EQ(current.systemFileName(), "");
}

// A mistyped path or a file of another kind fails to open and leaves the open system whole:
// its file name, tree, modified state and options, and the reason is in the log.
TEST(OpenSystem, FailedOpenKeepsTheOpenSystem) {
  // The paths tried are a file that does not exist, a file without the header, and the directory
  // itself. Each is opened both interactively and not.
  test::ScratchDir dir;
  fs::copy(KRV_SOURCE_DIR "/examples/demo", dir.path, fs::copy_options::recursive);
  test::writeText(dir.path + "/other.krv", "no header here\n");
  CurrentSystem current;
  KWStringOutputStream log;
  current.setLog(&log);
  std::string err;
  ASSERT_TRUE(current.openSystem(dir.path + "/demo.krv", true, &err)) << err;
  // The scale and the modified flag are changed after the open, so a failed open that reset them
  // would show here.
  current.options().view.Scale = 150;
  current.setModified(true);
  const size_t roots = current.roots().size();
  for (const std::string& path : {dir.path + "/demo.krvx", dir.path + "/other.krv", dir.path}) {
    // The log is cleared for each path, so the find below shows that this path's own failure was
    // logged.
    log.clear();
    for (bool interactive : {true, false}) {
      EXPECT_FALSE(current.openSystem(path, interactive, &err)) << path;
      EXPECT_EQ(current.systemFileName(), dir.path + "/demo.krv") << path;
      EXPECT_EQ(current.roots().size(), roots) << path;
      EXPECT_TRUE(current.isModified()) << path;
      EXPECT_EQ(current.options().view.Scale, 150) << path;
    }
    EXPECT_NE(log.str().find(path), std::string::npos) << log.str();
  }
  // The log holds only the last path's failures, the directory's, whose reason is that it is a
  // directory.
  EXPECT_NE(log.str().find("Is a directory"), std::string::npos) << log.str();
}

}  // namespace
}  // namespace krv

namespace krv {
namespace {

// Points HOME at a scratch directory for the life of the object.
struct ScratchHome {
  // Members are built in the order they are declared, so the directory exists before HOME is
  // pointed at it.
  test::ScratchDir dir;
  test::EnvVar home{"HOME", dir.path};
};

TEST(FileHistory, UserOpensAndSavesAsComeFirstAndAreWrittenOnce) {
  ScratchHome home;
  test::ScratchDir dir;
  fs::copy(KRV_SOURCE_DIR "/examples/demo", dir.path, fs::copy_options::recursive);
  // The history file starts with two entries, and the demo is the older of the two.
  test::writeText(home.dir.path + "/.krvfiles", "/old/one.krv\n" + dir.path + "/demo.krv\n");
  {
    CurrentSystem current;
    KWStringOutputStream log;
    current.setLog(&log);
    std::string err;
    // An open that is not interactive leaves the history in its old order.
    ASSERT_TRUE(current.openSystem(dir.path + "/demo.krv", false, &err)) << err;
    EXPECT_EQ(current.fileHistory(),
              (std::vector<std::string>{"/old/one.krv", dir.path + "/demo.krv"}))
        << "a request of another tool is not the user's choice";
    // An interactive open and then a save-as each move their file to the front. The demo appears
    // only once, so a repeat is moved up, not added again.
    ASSERT_TRUE(current.openSystem(dir.path + "/demo.krv", true, &err)) << err;
    test::ScriptedUserInterface ui;
    ASSERT_EQ(current.saveSystemAs(dir.path + "/copy.krv", ui, &err), SaveResult::kSaved) << err;
    EXPECT_TRUE(ui.asked.empty());
    EXPECT_EQ(
        current.fileHistory(),
        (std::vector<std::string>{dir.path + "/copy.krv", dir.path + "/demo.krv", "/old/one.krv"}));
    // The history is written while current is alive; the file is read only after the block has
    // destroyed current.
    ASSERT_TRUE(current.saveFileHistory(&err)) << err;
  }
  EXPECT_EQ(test::readText(home.dir.path + "/.krvfiles"),
            dir.path + "/copy.krv\n" + dir.path + "/demo.krv\n/old/one.krv\n");

  // Unchanged, the file is left alone; the list keeps the newest ten.
  fs::remove(home.dir.path + "/.krvfiles");
  // With nothing remembered, saving the history succeeds and creates no file.
  CurrentSystem unchanged;
  std::string err;
  EXPECT_TRUE(unchanged.saveFileHistory(&err));
  EXPECT_FALSE(fs::exists(home.dir.path + "/.krvfiles"));
  // Twelve files are remembered, the newest first. Only the newest ten are kept, so /s/0 and /s/1
  // drop out and /s/2 is last.
  for (int i = 0; i < 12; ++i) unchanged.rememberSystemFile("/s/" + std::to_string(i) + ".krv");
  ASSERT_EQ(unchanged.fileHistory().size(), CurrentSystem::kFileHistoryLength);
  EXPECT_EQ(unchanged.fileHistory().front(), "/s/11.krv");
  EXPECT_EQ(unchanged.fileHistory().back(), "/s/2.krv");
}

}  // namespace
}  // namespace krv

namespace krv {
namespace {

TEST(OpenBookmark, WebAddressesGoToTheViewerAndReferencesToTheirDocument) {
  test::ScratchDir dir;
  fs::copy(KRV_SOURCE_DIR "/examples/demo", dir.path, fs::copy_options::recursive);
  CurrentSystem current;
  KWStringOutputStream log;
  current.setLog(&log);
  std::vector<std::string> viewed;
  auto viewer = [&viewed](const std::string& url, std::string*) {
    viewed.push_back(url);
    return true;
  };

  test::ScriptedUserInterface ui;
  QuestionDriver driver(current, ui);
  // The address goes to the viewer unchanged, space and all, and the status line says that the
  // viewer started.
  EXPECT_TRUE(openBookmark(driver, {"Home", "http://example.org/a b", ""}, viewer));
  EXPECT_EQ(ui.statuses, (std::vector<std::string>{"Help Viewer started"}));
  EXPECT_EQ(viewed, (std::vector<std::string>{"http://example.org/a b"}));

  // A modified system stands in the way of the bookmark's own system: Cancel leaves it open.
  current.setModified(true);
  // The bookmark's fields are its name, its location and its system file. The reference names
  // reader.spr and page P1 in the demo system.
  BookmarkRecord ref{"Reader", "#KRVREF(SDL,reader.spr,P1)", dir.path + "/demo.krv"};
  // The scripted answer 2 turns down the save question. The bookmark is not opened, and the empty
  // system stays modified.
  ui.inOrder = {2};
  EXPECT_FALSE(openBookmark(driver, ref, viewer));
  ASSERT_EQ(ui.askedIds(), (std::vector<QuestionId>{QuestionId::kSaveBeforeOpen}));
  EXPECT_EQ(ui.asked[0].title, "Save Before Open");
  EXPECT_EQ(current.systemFileName(), "");
  EXPECT_TRUE(current.isModified());

  // "No Save" lets the changes go; the system opens and its document is selected.
  ui.inOrder = {1};
  // With answer 1 the changes are dropped. The demo opens, Reader is selected and the status line
  // shows its label. The counts show one begin and one end.
  ASSERT_TRUE(openBookmark(driver, ref, viewer)) << ::testing::PrintToString(ui.errors);
  EXPECT_EQ(ui.asked.size(), 2u);
  EXPECT_EQ(current.systemFileName(), dir.path + "/demo.krv");
  KRVNode* shown = current.system().selectedNode();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->name(), "Reader");
  EXPECT_EQ(ui.statuses.back(), shown->label());
  EXPECT_EQ(ui.count("begin"), 1);
  EXPECT_EQ(ui.count("end"), 1);

  // In the open system no question is asked; an absolute file part names the same document.
  current.setModified(true);
  // Worker is named by an absolute path with no page part. The bookmark's system is already open,
  // so no question is asked, even though it is modified.
  ASSERT_TRUE(openBookmark(
      driver, {"W", "#KRVREF(SDL," + dir.path + "/worker.spt)", dir.path + "/demo.krv"}, viewer));
  EXPECT_EQ(ui.asked.size(), 2u);
  EXPECT_EQ(current.system().selectedNode()->name(), "Worker");
  EXPECT_TRUE(ui.errors.empty());

  // These fail: a document that is not in the system, a reference with no file part, and a scheme
  // the viewer does not take. Each gives exactly one error that quotes the location.
  for (const char* location : {"#KRVREF(SDL,missing.spr)", "#KRVREF(SDL)", "ftp://x"}) {
    ui.errors.clear();
    EXPECT_FALSE(openBookmark(driver, {"X", location, ""}, viewer)) << location;
    EXPECT_EQ(ui.errors,
              (std::vector<std::string>{std::string("Trellisor: Could not show KRV reference:\n") +
                                        location}));
  }
}

// The real starter: BROWSER's own words run as written, the address is one word whatever it holds.
TEST(OpenBookmark, HelpViewerGetsTheAddressAsOneWord) {
  test::ScratchDir dir;
  std::string script = dir.path + "/viewer.sh";
  // The script writes each of its arguments followed by '|' into a file next to itself, so the
  // test can see how the address was split.
  test::writeText(script, "#!/bin/sh\nprintf '%s|' \"$@\" > \"$0.args\"\n");
  fs::permissions(script, fs::perms::owner_all);
  // The address holds a quote and a command substitution. If a shell read them, the substitution
  // would create the file "pwned".
  std::string url = "http://example.org/a'b $(touch " + dir.path + "/pwned)";
  std::string err;
  {
    // The part of BROWSER after the colon does not show up in the viewer's arguments. The word
    // "%s" is replaced by the whole address.
    test::EnvVar browser("BROWSER", script + " --new-window %s:other-browser");
    ASSERT_TRUE(startHelpViewer(url, &err)) << err;
  }
  // The viewer runs without being waited for.
  for (int i = 0; i < 500 && test::readText(script + ".args").empty(); ++i) ::usleep(10000);
  EXPECT_EQ(test::readText(script + ".args"), "--new-window|" + url + "|");
  EXPECT_FALSE(fs::exists(dir.path + "/pwned"));
}

// Hostile addresses against the ways users write BROWSER: the viewer gets the address as one
// word, no shell ever sees it, and nothing in it runs.
TEST(OpenBookmark, HostileAddressesNeverReachAShell) {
  test::ScratchDir dir;
  std::string script = dir.path + "/viewer.sh";
  test::writeText(script, "#!/bin/sh\nprintf '%s|' \"$@\" > \"$0.args\"\n");
  fs::permissions(script, fs::perms::owner_all);
  // Each case's command would leave its own file.
  auto hostileUrls = [&dir](const std::string& tag) {
    const std::string pwned = dir.path + "/pwned-" + tag;
    // Each address carries shell syntax, such as separators, quotes, substitutions, backticks or a
    // newline, that would create the tagged file if a shell read it.
    return std::vector<std::string>{
        "https://example.org/;touch${IFS}" + pwned + ";",
        "https://example.org/';touch${IFS}" + pwned + ";'",
        "http://example.org/\"$(touch " + pwned + ")\"",
        "http://example.org/`touch " + pwned + "`",
        "file:///tmp/a b;touch " + pwned + " #",
        "https://example.org/%s\\\n;touch " + pwned,
    };
  };
  // One way of writing BROWSER, with the arguments the viewer should get around the address.
  struct Form {
    std::string browser;        // after the script's path
    std::string before, after;  // the arguments around the address
  } forms[] = {
      {" '%s'", "", ""},
      {" \"%s\"", "", ""},
      {" %s", "", ""},
      {"", "", ""},
      {" --new-window '%s' --raise", "--new-window|", "--raise|"},
      {" --url='%s'", "--url=", ""},
      {" \"--title=a b\" %s", "--title=a b|", ""},
  };
  int formIndex = 0;
  for (const Form& f : forms) {
    std::vector<std::string> urls = hostileUrls(std::to_string(formIndex++));
    for (std::size_t u = 0; u < urls.size(); ++u) {
      const std::string url = urls[u];
      fs::remove(script + ".args");
      std::string err;
      {
        test::EnvVar browser("BROWSER", script + f.browser);
        ASSERT_TRUE(startHelpViewer(url, &err)) << f.browser << ": " << err;
      }
      for (int i = 0; i < 500 && test::readText(script + ".args").empty(); ++i) ::usleep(10000);
      EXPECT_EQ(test::readText(script + ".args"), f.before + url + "|" + f.after)
          << "BROWSER=..." << f.browser;
    }
  }
  // What a shell would have run after the viewer has had time to.
  ::usleep(200000);
  for (const auto& entry : fs::directory_iterator(dir.path))
    EXPECT_FALSE(entry.path().filename().string().starts_with("pwned")) << entry.path();

  // A viewer that cannot be started is reported with the reason.
  test::EnvVar browser("BROWSER", dir.path + "/no-such-viewer '%s'");
  std::string err;
  EXPECT_FALSE(startHelpViewer("http://example.org/", &err));
  EXPECT_NE(err.find("No such file or directory"), std::string::npos) << err;
}

// Only http:, https: and file: addresses go to the viewer; "#KRVREF" references to their
// document; anything else is refused before anything runs.
TEST(OpenBookmark, OnlyWebAndFileAddressesReachTheViewer) {
  CurrentSystem current;
  test::ScriptedUserInterface ui;
  QuestionDriver driver(current, ui);
  std::vector<std::string> viewed;
  auto viewer = [&viewed](const std::string& url, std::string*) {
    viewed.push_back(url);
    return true;
  };
  // One location and whether it should reach the viewer.
  struct Case {
    std::string location;
    bool viewed;
  } cases[] = {
      {"http://example.org/", true},
      {"HTTPS://example.org/", true},
      {"file:///usr/share/doc/index.html", true},
      {"javascript:alert(1)", false},
      {"mailto:demo@example.org", false},
      {"data:text/html,<b>x</b>", false},
      {"-oProxyCommand=touch pwned", false},
      {"--help", false},
      {"ssh://example.org/", false},
      {"/etc/passwd", false},
      {" http://example.org/", false},
      {"KRVREF(SDL,reader.spr)", false},
      {"", false},
  };
  for (const Case& c : cases) {
    viewed.clear();
    ui.errors.clear();
    EXPECT_EQ(openBookmark(driver, {"X", c.location, ""}, viewer), c.viewed) << c.location;
    // An accepted address reaches the viewer exactly as written. A refused one never reaches the
    // viewer and gives one error that quotes it.
    if (c.viewed) {
      EXPECT_EQ(viewed, std::vector<std::string>{c.location});
      EXPECT_TRUE(ui.errors.empty());
    } else {
      EXPECT_TRUE(viewed.empty()) << c.location;
      EXPECT_EQ(ui.errors, (std::vector<std::string>{"Trellisor: Could not show KRV reference:\n" +
                                                     c.location}));
    }
  }
}

}  // namespace
}  // namespace krv
