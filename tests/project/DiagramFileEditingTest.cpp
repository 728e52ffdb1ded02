// Edits that rewrite diagram files: the kernel headings brought in line with the documents,
// judged by what krvstore reads from the files afterwards, and taken back by Undo byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "app/AtomicFile.h"
#include "diagram/KernelHeading.h"
#include "model/NodeKinds.h"
#include "project/CurrentSystem.h"
#include "project/ProjectTestUtil.h"
#include "project/editing/DiagramFileEditor.h"
#include "project/editing/StructureEditor.h"
#include "support/ScriptedUserInterface.h"

namespace krv {
namespace {

namespace fs = std::filesystem;

// What `krvstore heading` prints for the file: its heading line, or nothing.
std::string krvstoreHeading(const std::string& path) {
  // The path is put in single quotes for the shell, so a scratch path with spaces still reaches
  // krvstore as one argument. Because of 2>&1, anything krvstore writes to stderr becomes part of
  // the result too.
  std::string cmd = test::program("krvstore") + " heading '" + path + "' 2>&1";
  std::string out;
  // If popen fails, the output stays empty, and that reads the same as a file without a heading.
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[512];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    ::pclose(p);
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  // Trailing newlines are dropped so that the result compares equal to a bare heading such as
  // "block Ctrl". An empty result means krvstore printed nothing.
  return out;
}

// A failed read is recorded as a non-fatal test failure carrying the reader's message. The
// function still returns, so the calling test goes on to its comparisons.
std::string bytesOf(const std::string& path) {
  std::string bytes, err;
  EXPECT_TRUE(readWholeFile(path, &bytes, &err)) << err;
  return bytes;
}

// The example system with two diagrams whose files carry a heading the documents do not have:
// ctrl.sbk names a process, io.sbk has no heading at all.
struct WrongHeadings {
  // dir is declared first, so it is built before the system opens files in it. Members are
  // destroyed in reverse order, so the directory is removed only after the other members are gone.
  test::ScratchDir dir;
  CurrentSystem current;
  KWStringOutputStream log;
  test::ScriptedUserInterface ui;

  WrongHeadings() {
    // The demo example is copied into the scratch directory, so the rewrites never touch the
    // source tree. Its demo.ssy keeps a heading that already matches its document.
    fs::copy(KRV_SOURCE_DIR "/examples/demo", dir.path, fs::copy_options::recursive);
    DiagramDescription ctrl = sampleDiagram("Ctrl", 2, 2);
    // The tests expect "block Ctrl" as the correct heading, so this process heading is a mismatch
    // that will be asked about.
    ctrl.heading = "process Ctrl";
    DiagramDescription io = sampleDiagram("IO", 2, 1);
    // An empty heading is the second kind of mismatch; krvstore prints nothing for it.
    io.heading.clear();
    std::string err;
    EXPECT_TRUE(writeDiagramFile(dir.file("ctrl.sbk"), ctrl, &err)) << err;
    EXPECT_TRUE(writeDiagramFile(dir.file("io.sbk"), io, &err)) << err;
    current.setLog(&log);
    // The system is opened only after both files are rewritten, so the opened system sees the
    // wrong headings.
    EXPECT_TRUE(current.openSystem(dir.file("demo.krv"), true, &err)) << err;
  }
  // A null node selects every diagram; the tests treat the result as Ctrl followed by IO.
  std::vector<DiagramNode*> all() { return selectedDiagrams(current, nullptr); }
  size_t headingQuestions() const {
    size_t n = 0;
    // Only heading questions are counted. The bool comparison adds 0 or 1 per question.
    for (const Question& q : ui.asked) n += q.id == QuestionId::kUpdateHeading;
    return n;
  }
};

// The answers are indexes into the buttons checked below: 0 is Update All, 1 is No Update and 2 is
// Cancel. An answer of -1 stands for a dialog closed without choosing.
TEST(UpdateHeadings, AnswersDecideWhichFilesAreRewritten) {
  const struct {
    const char* what;
    std::deque<int> answers;  // to the per-diagram question, in tree order (Ctrl, then IO)
    std::string ctrl;         // the headings krvstore reads afterwards
    std::string io;
    size_t questions;
  } cases[] = {
      {"Update All answers for the rest too", {0}, "block Ctrl", "block IO", 1},
      {"No Update skips one diagram only", {1, 0}, "process Ctrl", "block IO", 2},
      {"No Update to both", {1, 1}, "process Ctrl", "", 2},
      {"Cancel stops before any rewrite", {2}, "process Ctrl", "", 1},
      {"closing the dialog cancels", {-1}, "process Ctrl", "", 1},
  };
  // Example {1, 0}: Ctrl is asked about first and 1 keeps "process Ctrl". IO is asked next and 0
  // rewrites it to "block IO", so two questions are asked. With {0}, Update All at the first
  // question covers IO as well, so only one question appears.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a fresh fixture, so it starts with the wrong headings and an empty undo
    // history.
    WrongHeadings d;
    const std::string ctrlBefore = bytesOf(d.dir.file("ctrl.sbk"));
    const std::string ioBefore = bytesOf(d.dir.file("io.sbk"));
    // demo.ssy serves as the control: its bytes must come through unchanged.
    const std::string demoBefore = bytesOf(d.dir.file("demo.ssy"));
    // The scripted interface hands out these answers in order, one per question.
    d.ui.inOrder = c.answers;
    DiagramFileEditor editor(d.current, d.ui);
    bool changed = editor.updateHeadings(d.all());
    EXPECT_EQ(d.headingQuestions(), c.questions);
    EXPECT_EQ(krvstoreHeading(d.dir.file("ctrl.sbk")), c.ctrl);
    EXPECT_EQ(krvstoreHeading(d.dir.file("io.sbk")), c.io);
    // A diagram whose heading is right already is neither asked about nor written.
    EXPECT_EQ(bytesOf(d.dir.file("demo.ssy")), demoBefore);
    ASSERT_FALSE(d.ui.statuses.empty());
    EXPECT_EQ(d.ui.statuses.front(), "Checking headings...");
    EXPECT_EQ(d.ui.statuses.back(), "Update Headings done");
    // A case counts as rewriting if either file now reads corrected. For "No Update to both" this
    // is false, so the edit must report no change and leave nothing to undo.
    const bool rewrote = c.ctrl == "block Ctrl" || c.io == "block IO";
    EXPECT_EQ(changed, rewrote);
    EXPECT_EQ(d.current.edits().canUndo(), rewrote);
    // Cases without a rewrite stop here, since there is no edit to undo.
    if (!rewrote) continue;
    EXPECT_EQ(d.current.edits().undoName(), "Update Headings");
    // The rewritten bytes are kept so that Redo can be checked to restore exactly them.
    const std::string ctrlAfter = bytesOf(d.dir.file("ctrl.sbk"));
    const std::string ioAfter = bytesOf(d.dir.file("io.sbk"));
    // Undo goes through a StructureEditor on the same CurrentSystem. One Undo must restore both
    // files, so the two rewrites are a single history entry.
    StructureEditor structure(d.current, d.ui);
    ASSERT_TRUE(structure.undo());
    EXPECT_EQ(bytesOf(d.dir.file("ctrl.sbk")), ctrlBefore);
    EXPECT_EQ(bytesOf(d.dir.file("io.sbk")), ioBefore);
    ASSERT_TRUE(structure.redo());
    EXPECT_EQ(bytesOf(d.dir.file("ctrl.sbk")), ctrlAfter);
    EXPECT_EQ(bytesOf(d.dir.file("io.sbk")), ioAfter);
  }
}

TEST(UpdateHeadings, QuestionShowsBothHeadingsAndTheFile) {
  WrongHeadings d;
  // Both answers are No Update, so nothing is written and only the text of the first question
  // matters.
  d.ui.inOrder = {1, 1};
  DiagramFileEditor editor(d.current, d.ui);
  (void)editor.updateHeadings(d.all());
  ASSERT_EQ(d.ui.asked.size(), 2u);
  const Question& q = d.ui.asked[0];
  EXPECT_EQ(q.title, "Update Headings");
  // Each button label carries a line break between its two words.
  EXPECT_EQ(q.buttons, (std::vector<std::string>{"Update\nAll", "No\nUpdate", "Cancel"}));
  // Parts of the text are searched for rather than compared whole, so other wording may change
  // without breaking the test.
  EXPECT_NE(q.text.find("Current kernel heading\nprocess Ctrl\n"), std::string::npos) << q.text;
  EXPECT_NE(q.text.find("Correct kernel heading\nblock Ctrl\n"), std::string::npos) << q.text;
  EXPECT_NE(q.text.find("Update kernel heading in\n" + d.dir.file("ctrl.sbk")), std::string::npos)
      << q.text;
}

// The rest of each file is kept: pages, symbols and the file's own name and type read the same.
TEST(UpdateHeadings, RewriteKeepsTheRestOfTheFile) {
  WrongHeadings d;
  const std::string path = d.dir.file("ctrl.sbk");
  // This runs the same command as krvstoreHeading, but without trimming, so the whole listing is
  // compared.
  auto listing = [&](const char* command) {
    std::string cmd = test::program("krvstore") + " " + command + " '" + path + "' 2>&1";
    std::string out;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
      char buf[512];
      while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
      ::pclose(p);
    }
    return out;
  };
  const std::string pages = listing("pages"), refs = listing("refs");
  // An empty listing would make the before-and-after comparisons pass without proving anything.
  ASSERT_FALSE(pages.empty());
  std::string previous, err;
  // The rewrite is called directly, not through DiagramFileEditor, so no question is asked.
  ASSERT_TRUE(rewriteKernelHeading(path, "block Ctrl", &previous, &err)) << err;
  EXPECT_EQ(krvstoreHeading(path), "block Ctrl");
  EXPECT_EQ(listing("pages"), pages);
  EXPECT_EQ(listing("refs"), refs);
  // The rewritten file must still pass checkFile as the Ctrl document.
  EXPECT_EQ(checkFile(path, 2, "Ctrl").level, FileCheck::kAccepted);
}

TEST(UpdateHeadings, RefusalsLeaveFilesAndHistoryAlone) {
  // The variable is static so that the capture-less lambda below can read it.
  static bool failRename = false;
  // The probe refuses only the step before the rename, and only while failRename is set. Every
  // other step goes ahead.
  setAtomicWriteProbe(
      [](AtomicWriteStep step) { return !(failRename && step == AtomicWriteStep::kBeforeRename); });
  const struct {
    const char* what;
    bool bindTwice;     // a second document bound to ctrl.sbk
    bool failWrite;     // the atomic writer fails before its rename
    bool onlyOverview;  // the selection holds no diagram with a kernel heading
    std::string error;  // the start of the error shown, or empty
    // Whether the multiple-bindings question must be asked.
    bool asksBindings;
  } cases[] = {
      {"two bindings, user cancels", true, false, false, "", true},
      {"a write that fails half way", false, true, false, "Update Headings: Could not update",
       false},
      {"nothing to update", false, false, true,
       "Update Headings: No diagrams to update headings in", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WrongHeadings d;
    const std::string ctrlBefore = bytesOf(d.dir.file("ctrl.sbk"));
    const std::string ioBefore = bytesOf(d.dir.file("io.sbk"));
    std::vector<DiagramNode*> diagrams = d.all();
    if (c.bindTwice) {
      StructureEditor structure(d.current, d.ui);
      ASSERT_TRUE(structure.addExisting(nullptr, {d.dir.file("ctrl.sbk"), false}));
      // The history is cleared so that the canUndo check at the end sees only what the heading
      // update left.
      d.current.edits().clear();
      // Answer 1 cancels at the bindings question.
      d.ui.byId[QuestionId::kMultipleBindings] = 1;
    }
    // An empty selection must produce the "No diagrams" error.
    if (c.onlyOverview) diagrams.clear();
    failRename = c.failWrite;
    // Update All is answered in advance, so any refusal comes from the bindings check, the failed
    // write or the empty selection, and never from the user.
    d.ui.byId[QuestionId::kUpdateHeading] = 0;
    DiagramFileEditor editor(d.current, d.ui);
    EXPECT_FALSE(editor.updateHeadings(diagrams));
    // The flag is reset at once, so the probe fails only the update under test.
    failRename = false;
    bool asked = false;
    for (const Question& q : d.ui.asked)
      if (q.id == QuestionId::kMultipleBindings) {
        asked = true;
        EXPECT_EQ(
            q.text,
            "Diagram Structure contains multiple bindings to the same file\nContinue anyway?");
      }
    EXPECT_EQ(asked, c.asksBindings);
    if (c.error.empty()) {
      EXPECT_TRUE(d.ui.errors.empty());
    } else {
      ASSERT_FALSE(d.ui.errors.empty());
      // rfind(c.error, 0) == 0 tests for a prefix. Only the start of the message is fixed; the
      // rest, such as a path, is not checked.
      EXPECT_EQ(d.ui.errors.front().rfind(c.error, 0), 0u) << d.ui.errors.front();
    }
    // Even in the failed-write case the files must match byte for byte, so no partly written file
    // is left.
    EXPECT_EQ(bytesOf(d.dir.file("ctrl.sbk")), ctrlBefore);
    EXPECT_EQ(bytesOf(d.dir.file("io.sbk")), ioBefore);
    EXPECT_FALSE(d.current.edits().canUndo());
  }
  // The probe is removed so that later tests write files normally.
  setAtomicWriteProbe(nullptr);
}

// With two bindings the user may go on; the shared file is then corrected once.
TEST(UpdateHeadings, TwoBindingsContinueWhenTheUserAgrees) {
  WrongHeadings d;
  StructureEditor structure(d.current, d.ui);
  // ctrl.sbk is bound a second time. The history is not cleared here because Undo is not checked.
  ASSERT_TRUE(structure.addExisting(nullptr, {d.dir.file("ctrl.sbk"), false}));
  // Answer 0 continues past the bindings question.
  d.ui.byId[QuestionId::kMultipleBindings] = 0;
  d.ui.byId[QuestionId::kUpdateHeading] = 0;
  DiagramFileEditor editor(d.current, d.ui);
  EXPECT_TRUE(editor.updateHeadings(d.all()));
  EXPECT_EQ(krvstoreHeading(d.dir.file("ctrl.sbk")), "block Ctrl");
  EXPECT_EQ(krvstoreHeading(d.dir.file("io.sbk")), "block IO");
}

TEST(UpdateHeadings, SelectionIsTheNodeAndTheDiagramsBelowIt) {
  WrongHeadings d;
  KRVNode* ctrl = nullptr;
  // The first diagram named Ctrl is taken. The callback returns false once it is found.
  d.current.system().walk([&](KRVNode& n) {
    if (!ctrl && n.name() == "Ctrl" && n.kind() == NodeKind::kDiagram) ctrl = &n;
    return !ctrl;
  });
  ASSERT_TRUE(ctrl);
  std::vector<std::string> names;
  // The diagrams selected from the Ctrl node must start with Ctrl itself and must not include IO,
  // which lies outside it.
  for (DiagramNode* n : selectedDiagrams(d.current, ctrl)) names.push_back(n->name());
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.front(), "Ctrl");
  EXPECT_EQ(std::count(names.begin(), names.end(), "IO"), 0);
  d.ui.byId[QuestionId::kUpdateHeading] = 0;
  DiagramFileEditor editor(d.current, d.ui);
  EXPECT_TRUE(editor.updateHeadings(selectedDiagrams(d.current, ctrl)));
  EXPECT_EQ(krvstoreHeading(d.dir.file("ctrl.sbk")), "block Ctrl");
  EXPECT_EQ(krvstoreHeading(d.dir.file("io.sbk")), "") << "outside the selection";
}

}  // namespace
}  // namespace krv
