// Analyzer jobs around the order file: which node is analysed, the checks before a run, what a
// failed send leaves, and the completion with its summary and reports.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ProjectTestUtil.h"
#include "project/AnalyzerJob.h"
#include "project/CurrentSystem.h"
#include "support/ScriptedUserInterface.h"

namespace krv {
namespace {

// Stands in for the Analyzer connection. runs and delivers choose whether ensureRunning and
// sendOrder succeed. sent holds the order file path handed to sendOrder, so a test can find that
// file afterwards.
class FakeLink final : public AnalyzerLink {
 public:
  // err is filled only on failure. The job shows this text in its dialog: "The Analyzer does not
  // run" comes back as "Analyze/Make: The Analyzer does not run" in the make test.
  bool ensureRunning(std::string* err) override {
    if (!runs) *err = "The Analyzer does not run";
    return runs;
  }
  // The path is recorded before the delivery check, so a failed send still names the file that the
  // job keeps.
  bool sendOrder(const std::string& orderFile, std::string* err) override {
    sent = orderFile;
    if (!delivers) *err = "not delivered";
    return delivers;
  }
  bool runs = true;
  bool delivers = true;
  std::string sent;
};

// A system with a type diagram, a package and a block outside any system.
constexpr const char* kSystem =
    "KRV-SYSTEM-6.3\n"
    "[SOURCE-TARGET-DIRECTORY]\n[VIEWOPTIONS]\n[ANALYSEROPTIONS]\n[MAKEOPTIONS]\n"
    "[DIAGRAMS]\n"
    "0 23 Design %unconnected% 0 0 1 \"\"\n"
    "1 1 Demo demo.ssy 0 0 Demo \"\"\n"
    "2 2 Ctrl ctrl.sbk 0 0 Ctrl \"\"\n"
    "3 5 Controller controller.spr 0 0 Controller \"\"\n"
    "2 12 Kind kind.sst 0 0 Kind \"\"\n"
    "3 2 Inner inner.sbk 0 0 Inner \"\"\n"
    "4 5 Deep deep.spr 0 0 Deep \"\"\n"
    "1 11 Util util.sun 0 0 Util \"\"\n"
    "2 15 Worker worker.spt 0 0 Worker \"\"\n"
    "0 2 Loose loose.sbk 0 0 Loose \"\"\n"
    "1 5 Alone alone.spr 0 0 Alone \"\"\n"
    "0 16 Startup startup.msc 0 0 - \"\"\n";

// Opens kSystem from a scratch directory and gives the job that same directory for its temporary
// files, so orderFiles can see every order file the job writes. A failed open is only reported,
// not aborted on, so later checks still run and show what went wrong.
struct Fixture {
  Fixture() {
    test::writeText(dir.file("s.krv"), kSystem);
    std::string err;
    if (!current.openSystem(dir.file("s.krv"), false, &err)) ADD_FAILURE() << err;
    job.setTemporaryDirectory(dir.path);
  }
  // Looks a node up by name through walk; the callback returns false as soon as a match is held.
  // The result is nullptr when no node has that name.
  KRVNode* node(const std::string& name) {
    KRVNode* found = nullptr;
    current.system().walk([&](KRVNode& n) {
      if (n.name() == name) found = &n;
      return !found;
    });
    return found;
  }
  // Counts the entries in the scratch directory whose names begin with "krvorder". The system file
  // s.krv never matches, so a count of 0 means the job left no order file behind.
  size_t orderFiles() const {
    size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path))
      n += e.path().filename().string().starts_with("krvorder");
    return n;
  }
  test::ScratchDir dir;
  CurrentSystem current;
  test::ScriptedUserInterface ui;
  KWStringOutputStream log;
  FakeLink link;
  AnalyzerJob job{current, ui, log, link};
};

// summaryText takes warnings before errors, but its text names errors first. A count of 1 is
// singular and 0 reads "No": (1, 3) gives "3 errors and 1 warning", and (0, 0) gives "No errors
// and no warnings".
TEST(AnalyzerJobTest, SummaryCountsErrorsThenWarnings) {
  struct Case {
    long warnings, errors;
    const char* text;
  };
  const Case cases[] = {
      {0, 0, "Analyzer done: No errors and no warnings"},
      {1, 3, "Analyzer done: 3 errors and 1 warning"},
      {2, 1, "Analyzer done: 1 error and 2 warnings"},
      {12, 0, "Analyzer done: No errors and 12 warnings"},
  };
  for (const Case& c : cases) EXPECT_EQ(AnalyzerJob::summaryText(c.warnings, c.errors), c.text);
}

TEST(AnalyzerJobTest, SemanticAnalysisStartsAtTheEnclosingSystemPackageOrBlock) {
  struct Case {
    const char* selected;
    const char* analysed;
  };
  // Each selection is traced upward to its analysis root: Controller to its block Ctrl, and Deep
  // through Inner and the type Kind to the system Demo. When no enclosing stop exists, as for
  // Alone, the selected node itself comes back.
  const Case cases[] = {
      {"Controller", "Ctrl"},  // a block in a system
      {"Ctrl", "Ctrl"},       {"Demo", "Demo"},
      {"Deep", "Demo"},    // the block lies in a type: the system is analysed
      {"Worker", "Util"},  // the package
      {"Alone", "Alone"},  // a block outside any system is no stop: nothing found
  };
  Fixture f;
  for (const Case& c : cases)
    EXPECT_EQ(AnalyzerJob::semanticRoot(*f.node(c.selected))->name(), c.analysed) << c.selected;
  // Among the diagrams, the unconnected Design entry and Startup are passed over, and the system
  // Demo is the default.
  EXPECT_EQ(AnalyzerJob::defaultDiagram(f.current.system())->name(), "Demo");
}

TEST(AnalyzerJobTest, NodesThatCannotBeAnalysedAreRefusedBeforeAnyFileIsWritten) {
  struct Case {
    const char* node;
    bool generateCode;
    const char* error;
  };
  const Case cases[] = {
      {"Controller", false,
       "Analyze/Make: Can only do semantic analyze for\nsystem, block and package diagrams"},
      {"Inner", false,
       "Analyze/Make: Can not do semantic analyze for a\nblock diagram within a type diagram"},
      {"Worker", true,
       "Analyze/Make: Can only generate code for system,\nblock, process and package diagrams"},
  };
  // A new Fixture for each case keeps ui.errors, the log and the scratch directory empty at the
  // start of every case.
  for (const Case& c : cases) {
    Fixture f;
    // GenerateCode selects which check applies, so Worker is refused under the code generation
    // rule, whose text lists process diagrams too.
    f.current.options().make.GenerateCode = c.generateCode;
    // sent starts as true to prove that RunAnalyzer writes false into it when it refuses.
    bool sent = true;
    EXPECT_FALSE(f.job.RunAnalyzer(f.node(c.node), "", true, &sent)) << c.node;
    EXPECT_FALSE(sent);
    ASSERT_EQ(f.ui.errors.size(), 1u) << c.node;
    EXPECT_EQ(f.ui.errors[0], c.error);
    EXPECT_EQ(f.orderFiles(), 0u);
    EXPECT_EQ(f.job.current(), JobKind::kNone);
  }
}

// When the send fails, two dialog errors appear, the order file stays on disk, and its path goes
// to the log so it can be looked at. The job still returns to idle.
TEST(AnalyzerJobTest, AFailedSendKeepsTheOrderFileAndNamesIt) {
  Fixture f;
  f.link.delivers = false;
  // A null node means the default diagram (Demo here).
  EXPECT_FALSE(f.job.analyze(nullptr));
  EXPECT_EQ(f.ui.errors, (std::vector<std::string>{"Analyze/Make: Analyzer could not be activated",
                                                   "Analyze/Make: Internal Error"}));
  ASSERT_EQ(f.orderFiles(), 1u);
  EXPECT_NE(f.log.str().find("Analyzer order file kept: " + f.link.sent), std::string::npos)
      << f.log.str();
  EXPECT_TRUE(std::filesystem::exists(f.link.sent));
  EXPECT_EQ(f.job.current(), JobKind::kNone);
  EXPECT_FALSE(f.job.busy());
}

// ensureRunning is checked before any order file is written, so a dead Analyzer leaves the
// directory as it was. Its error text gets the "Analyze/Make: " prefix.
TEST(AnalyzerJobTest, AnAnalyzerThatCannotBeStartedLeavesNoOrderFile) {
  Fixture f;
  f.link.runs = false;
  EXPECT_FALSE(f.job.make(nullptr));
  EXPECT_EQ(f.ui.errors, (std::vector<std::string>{"Analyze/Make: The Analyzer does not run"}));
  EXPECT_EQ(f.orderFiles(), 0u);
}

TEST(AnalyzerJobTest, TheReplyEndsTheJobWithItsReportsSummaryAndCompletion) {
  struct Case {
    bool make;
    const char* body;
    const char* logTail;
  };
  // The reply body is read as three numbers: in "0 1 3" the second is the warning count and the
  // third the error count. A body that cannot be read is logged as garbled and counted as one
  // error. A make with any error ends "with errors", while an analysis does not.
  const Case cases[] = {
      {false, "0 0 0", "Analyzer done: No errors and no warnings\n+ Analysis completed\n"},
      {false, "0 1 3",
       "#KRVREF(SDL,/x/demo.ssy,Demo)\nERROR 300 Referenced block B2 not found\n"
       "Analyzer done: 3 errors and 1 warning\n+ Analysis completed\n"},
      {true, "0 0 2",
       "#KRVREF(SDL,/x/demo.ssy,Demo)\nERROR 300 Referenced block B2 not found\n"
       "Analyzer done: 2 errors and no warnings\n+ Make completed with errors\n"},
      {true, "0 4 0",
       "#KRVREF(SDL,/x/demo.ssy,Demo)\nERROR 300 Referenced block B2 not found\n"
       "Analyzer done: No errors and 4 warnings\n+ Make completed\n"},
      {true, "0 four 0",
       "Garbled SEANALYZERREPLY\n#KRVREF(SDL,/x/demo.ssy,Demo)\n"
       "ERROR 300 Referenced block B2 not found\n"
       "Analyzer done: 1 error and no warnings\n+ Make completed with errors\n"},
  };
  for (const Case& c : cases) {
    Fixture f;
    // StructureChanged starts true so the last check can tell that only make clears it.
    f.current.options().analyze.StructureChanged = true;
    ASSERT_TRUE(c.make ? f.job.make(nullptr) : f.job.analyze(nullptr));
    EXPECT_EQ(f.job.current(), c.make ? JobKind::kMake : JobKind::kAnalyse);
    EXPECT_TRUE(f.job.busy());
    const std::string order = f.job.orderFile();
    EXPECT_EQ(order, f.link.sent);
    // A report file is written for every body except "0 0 0". Its lines show up in the log ahead
    // of the summary.
    if (std::string(c.body) != "0 0 0")
      test::writeText(AnalyzerJob::reportFileName(order),
                      "#KRVREF(SDL,/x/demo.ssy,Demo)\nERROR 300 Referenced block B2 not found\n");
    std::string before = f.log.str();
    f.job.replyArrived(c.body);
    EXPECT_EQ(f.log.str().substr(before.size()), c.logTail) << c.body;
    // before is compared after the reply, so the started line is known to come first and to be all
    // that was logged until the reply.
    EXPECT_EQ(before, c.make ? "\n+ Make started\n" : "\n+ Analysis started\n");
    // Completion deletes both the order file and its report file.
    EXPECT_FALSE(std::filesystem::exists(order));
    EXPECT_FALSE(std::filesystem::exists(AnalyzerJob::reportFileName(order)));
    EXPECT_EQ(f.job.current(), JobKind::kNone);
    EXPECT_FALSE(f.job.busy());
    // Only a finished make clears the structure change.
    EXPECT_EQ(f.current.options().analyze.StructureChanged, !c.make);
  }
}

TEST(AnalyzerJobTest, AnOrderFileThatCannotBeDeletedIsNamedAndTheJobStillEnds) {
  Fixture f;
  ASSERT_TRUE(f.job.analyze(nullptr));
  std::string order = f.job.orderFile();
  // Removing the order file first makes the job's own delete fail. The test then checks that the
  // path is logged and the job still goes back to kNone.
  ASSERT_EQ(::unlink(order.c_str()), 0);
  f.job.replyArrived("0 0 0");
  EXPECT_NE(f.log.str().find("Could not delete analyzer orderfile: " + order + "\n"),
            std::string::npos);
  EXPECT_EQ(f.job.current(), JobKind::kNone);
}

// The only diagram is Startup, which is never the default. Each command refuses with its own
// prefix ("Analyze:" or "Make:") rather than "Analyze/Make:", and nothing is sent.
TEST(AnalyzerJobTest, WithoutAnyDiagramNothingStarts) {
  test::ScratchDir dir;
  test::writeText(dir.file("s.krv"), std::string("KRV-SYSTEM-6.3\n") + test::kPlainSections +
                                         "[DIAGRAMS]\n0 16 Startup startup.msc 0 0 - \"\"\n");
  CurrentSystem current;
  std::string err;
  ASSERT_TRUE(current.openSystem(dir.file("s.krv"), false, &err)) << err;
  test::ScriptedUserInterface ui;
  KWStringOutputStream log;
  FakeLink link;
  AnalyzerJob job(current, ui, log, link);
  EXPECT_FALSE(job.analyze(nullptr));
  EXPECT_FALSE(job.make(nullptr));
  EXPECT_EQ(ui.errors, (std::vector<std::string>{"Analyze: No default diagram available",
                                                 "Make: No default diagram available"}));
  EXPECT_TRUE(link.sent.empty());
}

}  // namespace
}  // namespace krv

namespace krv {
namespace {

TEST(AnalyzerJobTest, GenerationRunsOnAKernelOfItsKind) {
  struct Case {
    const char* kernel;
    const char* simulator;
    const char* explorer;
  };
  // A kernel that is already of the right kind is kept as given, lower case included. Any other
  // kernel, a path among them, is replaced by VXEADEBCOM for the simulator or VXEAVALIDATOR for
  // the explorer.
  const Case cases[] = {
      {"VXEADEBCOM", "VXEADEBCOM", "VXEAVALIDATOR"},
      {"vxegppdebclcom", "vxegppdebclcom", "VXEAVALIDATOR"},
      {"VXEVALIDATOR", "VXEADEBCOM", "VXEVALIDATOR"},
      {"/home/krv/kernels/mine", "VXEADEBCOM", "VXEAVALIDATOR"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AnalyzerJob::simulatorKernel(c.kernel), c.simulator) << c.kernel;
    EXPECT_EQ(AnalyzerJob::explorerKernel(c.kernel), c.explorer) << c.kernel;
  }
}

// The user turns off code, compile/link and semantic checks and picks a validator kernel and
// another target language. The simulator order file still forces the debcom kernel, compile/link,
// semantics and include expansion, and ends with C++ off followed by Generate-Vorn-C.
TEST(AnalyzerJobTest, SimulatorGenerationForcesCodeMakefileAndCompilation) {
  Fixture f;
  MakeOptions& m = f.current.options().make;
  m.Kernel = "VXEVALIDATOR";
  m.GenerateCode = m.CompileAndLink = false;
  m.TargetLanguage = MakeDefs::kCwisp;
  f.current.options().analyze.SemanticControl = false;
  std::string order;
  ASSERT_TRUE(f.job.generateSimulator(nullptr));
  order = test::readText(f.job.orderFile());
  for (const char* line :
       {"\nSet-Kernel VXEADEBCOM\n", "\nSet-Compile-Link On\n", "\nSet-Semantic On\n",
        "\nSet-Expand-Include On\n", "\nSet-C-Plus-Plus Off\nGenerate-Vorn-C\n"})
    EXPECT_NE(order.find(line), std::string::npos) << line << order;
  EXPECT_TRUE(order.ends_with("Generate-Vorn-C\n")) << order;
  EXPECT_EQ(f.job.current(), JobKind::kSimulator);
  // One error in the reply gives a simulator completion "with errors".
  f.job.replyArrived("0 0 1");
  EXPECT_TRUE(f.log.str().ends_with(
      "\n+ Simulator generation started\nAnalyzer done: 1 error and no warnings\n"
      "+ Simulator generation completed with errors\n"))
      << f.log.str();
}

// The information, state information, PR and GR jobs: an analysis of the default diagram that
// ends in "Analyze" with the job's own line, leaving the user's make settings as they were.
TEST(AnalyzerJobTest, ConversionJobsWriteTheirOwnOrderFileAndCompletion) {
  using JobRun = bool (AnalyzerJob::*)(KRVNode*);
  struct Case {
    JobRun run;
    JobKind kind;
    const char* started;
    // expand replaces only the first "@" with the absolute target directory, and each present line
    // holds at most one.
    std::vector<std::string> present;  // "@" stands for the target directory
    std::vector<std::string> absent;
    const char* completed;  // after a reply with 2 errors
  };
  // Only the GR case reads back the .pr file that the PR case writes (Set-Input). It is also the
  // only case without Trellisor-Object lines, and the only one whose completion mentions errors
  // after a reply with 2 errors.
  const Case cases[] = {
      {&AnalyzerJob::generateInformation,
       JobKind::kInformation,
       "\n+ Index information generation started\n",
       {"\nTrellisor-Object 0 1 Demo ", "\nSet-XRef On\nXRef-File @/Demo.xrf\n", "\nSet-Full On\n"},
       {"Set-Pretty", "Set-Input", "Generate-"},
       "+ Index information generation completed\n"},
      {&AnalyzerJob::generateStateInformation,
       JobKind::kStateInformation,
       "\n+ State information generation started\n",
       {"\nTrellisor-Object 0 1 Demo ", "\nSet-Full Off\n"},
       {"Set-Pretty", "Set-Input", "Generate-"},
       "+ State information generation completed\n"},
      {&AnalyzerJob::generatePR,
       JobKind::kPR,
       "\n+ PR generation started\n",
       {"\nTrellisor-Object 0 1 Demo ", "\nGR-PR-File @/Demo.pr\n", "\nSet-Pretty-PR On\n"},
       {"Set-Pretty-GR", "Set-Input", "Generate-"},
       "+ PR generation completed\n"},
      {&AnalyzerJob::generateGR,
       JobKind::kGR,
       "\n+ GR generation started\n",
       {"\nSet-Input @/Demo.pr\n", "\nSet-Pretty-GR On\n"},
       {"Trellisor-Object", "Set-Pretty-PR", "Generate-"},
       "+ GR generation completed with errors\n"},
  };
  for (const Case& c : cases) {
    Fixture f;
    SystemOptions& o = f.current.options();
    // Code generation, compile/link and XRef are set away from what the jobs write, and make is a
    // copy taken before the run. Together they show that the job changes only the order file and
    // not the stored options.
    o.make.GenerateCode = o.make.CompileAndLink = true;
    o.analyze.XRef = false;
    const MakeOptions make = o.make;
    const std::string target = o.directories.absoluteTarget();
    ASSERT_TRUE((f.job.*c.run)(nullptr)) << c.started;
    EXPECT_EQ(f.job.current(), c.kind);
    EXPECT_EQ(f.log.str(), c.started);
    std::string order = test::readText(f.job.orderFile());
    EXPECT_TRUE(order.ends_with("\nSet-C-Plus-Plus Off\nAnalyze\n")) << order;
    auto expand = [&](std::string line) {
      if (size_t at = line.find('@'); at != std::string::npos) line.replace(at, 1, target);
      return line;
    };
    for (const std::string& line : c.present)
      EXPECT_NE(order.find(expand(line)), std::string::npos) << c.started << expand(line) << order;
    for (const std::string& line : c.absent)
      EXPECT_EQ(order.find(line), std::string::npos) << c.started << line << order;
    // The order file only: the options keep what the user set.
    EXPECT_TRUE(o.make == make) << c.started;
    EXPECT_FALSE(o.analyze.XRef) << c.started;
    // Of these four jobs, only the information job sets StructureChanged.
    EXPECT_EQ(o.analyze.StructureChanged, c.kind == JobKind::kInformation) << c.started;
    f.job.replyArrived("0 0 2");
    EXPECT_TRUE(f.log.str().ends_with(std::string("Analyzer done: 2 errors and no warnings\n") +
                                      c.completed))
        << f.log.str();
    EXPECT_EQ(f.job.current(), JobKind::kNone);
  }
}

// When the Analyzer will not start, the GR job reports this in the log rather than in an error
// dialog, and writes no order file.
TEST(AnalyzerJobTest, AGRJobThatCannotStartSaysSo) {
  Fixture f;
  f.link.runs = false;
  EXPECT_FALSE(f.job.generateGR(nullptr));
  EXPECT_EQ(f.log.str(), "Could not start analyzer\n");
  EXPECT_EQ(f.job.current(), JobKind::kNone);
  EXPECT_EQ(f.orderFiles(), 0u);
}

// Unsaved work is offered for saving before any job reads the files: "Save" saves, "No Save"
// goes on without, "Cancel" (or closing the dialog) starts nothing.
TEST(AnalyzerJobTest, UnsavedWorkIsOfferedForSavingBeforeTheJob) {
  using JobRun = bool (AnalyzerJob::*)(KRVNode*);
  struct Job {
    JobRun run;
    const char* title;
  };
  const Job jobs[] = {
      {&AnalyzerJob::analyze, "Save Before Analyze"},
      {&AnalyzerJob::generateSimulator, "Save Before Generate Simulator"},
      {&AnalyzerJob::generateExplorer, "Save Before Generate Explorer"},
      {&AnalyzerJob::generateInformation, "Save Before Extract Info"},
      {&AnalyzerJob::generateStateInformation, "Save Before Generate State Information"},
      {&AnalyzerJob::generatePR, "Save Before Generate PR"},
      {&AnalyzerJob::generateGR, "Save Before Generate GR"},
  };
  struct Case {
    bool systemModified;
    const char* editedDocument;  // a document with unsaved changes in its editor, or none
    // The index follows the button list checked below: 0 Save, 1 No Save, 2 Cancel.
    int button;                  // -1: no question expected
    bool saverWorks;
    bool starts;
    bool systemSaved;
    std::vector<std::string> savedDocuments;
  };
  // With the system modified, Save saves it and starts, No Save starts and leaves it modified, and
  // Cancel starts nothing. With an edited document, Save hands it to the saver, and a saver that
  // fails stops the job. No Save skips the saver.
  const Case cases[] = {
      {false, nullptr, -1, true, true, false, {}},
      {true, nullptr, 0, true, true, true, {}},
      {true, nullptr, 1, true, true, false, {}},
      {true, nullptr, 2, true, false, false, {}},
      {false, "Controller", 0, true, true, false, {"Controller"}},
      {false, "Controller", 0, false, false, false, {"Controller"}},
      {false, "Controller", 1, true, true, false, {}},
      // A document outside the analysed subtree is not the job's business.
      {false, "Alone", -1, true, true, false, {}},
  };
  for (const Job& j : jobs) {
    for (const Case& c : cases) {
      Fixture f;
      f.current.options().analyze.SemanticControl = false;
      // edited lives only for this iteration, so the node's pointer to it is cleared again at the
      // end of the loop body.
      OpenDocument edited{true, "buffer"};
      if (c.editedDocument)
        dynamic_cast<OFileNode&>(*f.node(c.editedDocument)).setOpenDocument(&edited);
      if (c.systemModified) f.current.setModified(true);
      std::vector<std::string> saved;
      f.job.setDocumentSaver([&](const std::vector<OFileNode*>& documents) {
        for (const OFileNode* d : documents) saved.push_back(d->name());
        return c.saverWorks;
      });
      // A button is scripted only for cases where the question is expected; with -1 the test
      // checks that nothing was asked.
      if (c.button >= 0) f.ui.byId[QuestionId::kSaveBeforeJob] = c.button;
      const std::string where = std::string(j.title) + " button " + std::to_string(c.button) +
                                (c.editedDocument ? c.editedDocument : "");
      // Demo is selected, so Controller lies inside the analysed subtree and Alone does not.
      EXPECT_EQ((f.job.*j.run)(f.node("Demo")), c.starts) << where;
      if (c.button < 0) {
        EXPECT_TRUE(f.ui.asked.empty()) << where;
      } else {
        ASSERT_EQ(f.ui.asked.size(), 1u) << where;
        EXPECT_EQ(f.ui.asked[0].title, j.title) << where;
        EXPECT_EQ(f.ui.asked[0].buttons, (std::vector<std::string>{"Save", "No Save", "Cancel"}));
      }
      EXPECT_EQ(saved, c.savedDocuments) << where;
      // The system stays modified only when it was modified and not saved, as in the No Save and
      // Cancel cases.
      EXPECT_EQ(f.current.isModified(), c.systemModified && !c.systemSaved) << where;
      EXPECT_EQ(f.link.sent.empty(), !c.starts) << where;
      if (!c.starts) {
        EXPECT_EQ(f.orderFiles(), 0u) << where;
      }
      if (c.editedDocument)
        dynamic_cast<OFileNode&>(*f.node(c.editedDocument)).setOpenDocument(nullptr);
    }
  }
}

}  // namespace
}  // namespace krv
