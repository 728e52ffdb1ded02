// Analyzer jobs around the order file: which node is analysed, the checks before a run, what a
// failed send leaves, and the completion with its summary and reports.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "ProjectTestUtil.h"
#include "project/AnalyzerJob.h"
#include "project/CurrentSystem.h"
#include "support/ScriptedUserInterface.h"

namespace krv {
namespace {

class FakeLink final : public AnalyzerLink {
 public:
  bool ensureRunning(std::string* err) override {
    if (!runs) *err = "The Analyzer does not run";
    return runs;
  }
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

struct Fixture {
  Fixture() {
    test::writeText(dir.file("s.krv"), kSystem);
    std::string err;
    if (!current.openSystem(dir.file("s.krv"), false, &err)) ADD_FAILURE() << err;
    job.setTemporaryDirectory(dir.path);
  }
  KRVNode* node(const std::string& name) {
    KRVNode* found = nullptr;
    current.system().walk([&](KRVNode& n) {
      if (n.name() == name) found = &n;
      return !found;
    });
    return found;
  }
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
  for (const Case& c : cases) {
    Fixture f;
    f.current.options().make.GenerateCode = c.generateCode;
    bool sent = true;
    EXPECT_FALSE(f.job.RunAnalyzer(f.node(c.node), "", true, &sent)) << c.node;
    EXPECT_FALSE(sent);
    ASSERT_EQ(f.ui.errors.size(), 1u) << c.node;
    EXPECT_EQ(f.ui.errors[0], c.error);
    EXPECT_EQ(f.orderFiles(), 0u);
    EXPECT_EQ(f.job.current(), JobKind::kNone);
  }
}

TEST(AnalyzerJobTest, AFailedSendKeepsTheOrderFileAndNamesIt) {
  Fixture f;
  f.link.delivers = false;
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
    f.current.options().analyze.StructureChanged = true;
    ASSERT_TRUE(c.make ? f.job.make(nullptr) : f.job.analyze(nullptr));
    EXPECT_EQ(f.job.current(), c.make ? JobKind::kMake : JobKind::kAnalyse);
    EXPECT_TRUE(f.job.busy());
    const std::string order = f.job.orderFile();
    EXPECT_EQ(order, f.link.sent);
    if (std::string(c.body) != "0 0 0")
      test::writeText(AnalyzerJob::reportFileName(order),
                      "#KRVREF(SDL,/x/demo.ssy,Demo)\nERROR 300 Referenced block B2 not found\n");
    std::string before = f.log.str();
    f.job.replyArrived(c.body);
    EXPECT_EQ(f.log.str().substr(before.size()), c.logTail) << c.body;
    EXPECT_EQ(before, c.make ? "\n+ Make started\n" : "\n+ Analysis started\n");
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
  ASSERT_EQ(::unlink(order.c_str()), 0);
  f.job.replyArrived("0 0 0");
  EXPECT_NE(f.log.str().find("Could not delete analyzer orderfile: " + order + "\n"),
            std::string::npos);
  EXPECT_EQ(f.job.current(), JobKind::kNone);
}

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
  f.job.replyArrived("0 0 1");
  EXPECT_TRUE(f.log.str().ends_with(
      "\n+ Simulator generation started\nAnalyzer done: 1 error and no warnings\n"
      "+ Simulator generation completed with errors\n"))
      << f.log.str();
}

}  // namespace
}  // namespace krv
