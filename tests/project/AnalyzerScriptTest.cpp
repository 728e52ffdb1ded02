// Order files of Analyzer jobs, line for line: each configuration of the options against the
// order file written out by hand.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ProjectTestUtil.h"
#include "project/AnalyzerJob.h"
#include "project/CurrentSystem.h"
#include "support/ScriptedUserInterface.h"

namespace krv {
namespace {

// Keeps what the job sends instead of sending it.
class RecordingLink final : public AnalyzerLink {
 public:
  // Like FakeLink, but it also keeps a copy of the order text and the file's permission bits, both
  // read at send time while the file still exists.
  bool ensureRunning(std::string* err) override {
    if (!runs) *err = "The Analyzer does not run";
    return runs;
  }
  bool sendOrder(const std::string& orderFile, std::string* err) override {
    sentFile = orderFile;
    order = test::readText(orderFile);
    struct stat st;
    // Only the permission bits are kept; if stat fails, mode stays 0 and the 0600 check fails.
    if (::stat(orderFile.c_str(), &st) == 0) mode = st.st_mode & 0777;
    if (!delivers) *err = "not delivered";
    return delivers;
  }
  bool runs = true;
  bool delivers = true;
  std::string sentFile;
  std::string order;
  unsigned mode = 0;
};

// The target directory is out. The block file name contains a space, so it is quoted. Notes has
// "-" for its file plus extra text, and Lib is a C++ header inside Demo.
constexpr const char* kSystem =
    "KRV-SYSTEM-6.3\n"
    "[SOURCE-TARGET-DIRECTORY]\nTargetDirectory=out\n[VIEWOPTIONS]\n[ANALYSEROPTIONS]\n"
    "[MAKEOPTIONS]\n"
    "[DIAGRAMS]\n"
    "0 23 Design %unconnected% 0 0 1 \"\"\n"
    "1 1 Demo demo.ssy 0 0 Demo \"\"\n"
    "2 2 Ctrl \"ctrl block.sbk\" 1 0 Ctrl \"\"\n"
    "3 6 Compute compute.spd 0 0 Compute \"\"\n"
    "3 22 Notes - 0 0 \"extra text\"\n"
    "2 53 Lib lib.hpp 0 0 Lib \"\"\n";

// The job's temporary directory is the scratch directory, so a test can check that the sent order
// file lies inside it.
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
  test::ScratchDir dir;
  CurrentSystem current;
  test::ScriptedUserInterface ui;
  KWStringOutputStream log;
  RecordingLink link;
  AnalyzerJob job{current, ui, log, link};
};

// The analysis commands of a run from node base, as the records write them, with ExpandPR on as
// every job sets it.
std::string analyzeBlock(const std::string& t, const std::string& base) {
  return "Set-Case-Sensitive Off\nSet-Implicit-Type-Conversion Off\nCoder-Buffer-In-SDL None\n"
         "Set-Error-Limit 30\nSet-Expand-Include On\nSet-Expression-Limit 0\n"
         "GR-PR-File " +
         t + "/" + base +
         ".pr\n"
         "Set-Optional-Make Off\nSet-Instance Off\nSet-Ignore-Hidden On\nSet-Krv-Ref On\n"
         "Set-Macro Off\nMacro-PR-File " +
         t + "/" + base +
         ".prm\n"
         "Set-Warn-Optional-Parameter On\nSet-Warn-Output On\nSet-References On\n"
         "Set-Warn-Else-Answer On\nSet-Warn-Match-Answer On\nSet-Warn-Parameter-Mismatch Off\n"
         "Set-External-Type-Free-Function On\nSet-Semantic On\nSet-Syntax On\n"
         "Set-Warn-Parameter-Count On\nSet-Upcase-Keyword-Pretty Off\nSet-Warn-Usage On\n"
         "Set-XRef On\nXRef-File " +
         t + "/" + base +
         ".xrf\n"
         "Set-Predefined-XRef Off\nSet-Full Off\n";
}

// The make commands up to the make file lines, then the rest.
std::string makeBlock(bool compileLink, const std::string& make, const std::string& modularity,
                      const std::string& tail, const std::string& prefix = "") {
  // make gives Set-Make (On or Off), modularity and prefix fill their own lines, and tail closes
  // the script: the makefile line, C++ setting and final command.
  return "ASN1-Coder-Prefix \nSet-Lower-Case Off\nSet-C-Compiler-Driver Off\n"
         "Set-Compile-Link " +
         std::string(compileLink ? "On" : "Off") +
         "\n"
         "Set-ASN-Coder Off\nSet-Env-Function Off\nSet-Env-Header Off\nSet-SDL-Coder Off\n"
         "Set-Signal-Number Off\nSet-Kernel VXEADEBCOM\nSet-Make " +
         make +
         "\n"
         "Set-Prefix Full\nSet-Modularity " +
         modularity + "\nSet-File-Prefix " + prefix + "\n" + tail;
}

// configure changes the options before run starts the job; expected builds the whole order text
// from the scratch directory path.
struct ScriptCase {
  const char* name;
  std::function<void(SystemOptions&)> configure;
  std::function<bool(Fixture&)> run;
  std::function<std::string(const std::string& dir)> expected;
};

bool makeCtrl(Fixture& f) { return f.job.make(f.node("Ctrl")); }

// ctrlMark and ctrlAnalysed are the two fields of the Ctrl line that change between cases; the
// Compute and Notes lines differ only by prefix. The "-" file of Notes is written as "" in the
// order file.
std::string ctrlObjects(const char* ctrlMark, const char* prefix, const char* ctrlAnalysed) {
  return std::string("Trellisor-Object 0 2 Ctrl \"ctrl block.sbk\" ") + ctrlMark + " " + prefix +
         "Ctrl " + ctrlAnalysed + "\n" + "Trellisor-Object 1 6 Compute compute.spd 0 " + prefix +
         "Compute 0\n" + "Trellisor-Object 1 22 Notes \"\" 0 0 \"extra text\" 0\n";
}

std::string head(const std::string& d) {
  // The target directory comes from TargetDirectory=out in kSystem, taken relative to the source
  // directory.
  return "KRV-SYSTEM-6.3\nNew\nSource-Directory " + d + "\nTarget-Directory " + d + "/out\n";
}

// Going from the defaults: echo adds Set-Echo On twice and Set-Echo Off at the end. No code adds
// Set-Source Off. Analysis alone marks Ctrl analysed, turns compile/link off and ends in Analyze.
// A user makefile turns Set-Make off and names the file. Full separation marks Ctrl and adds the
// prefix. Selecting Demo takes in Lib and turns C++ on. The command file stops after Include-File
// of the block's source.
const ScriptCase kCases[] = {
    {"make at the defaults", [](SystemOptions&) {}, makeCtrl,
     [](const std::string& d) {
       return head(d) + ctrlObjects("0", "", "0") + analyzeBlock(d + "/out", "Ctrl") +
              "Set-Synonym Off\nH2SDL-Options \n" +
              makeBlock(true, "On", "No", "Set-C-Plus-Plus Off\nGenerate-Vorn-C\n");
     }},
    {"echo brackets the script", [](SystemOptions& o) { o.analyze.EchoAnalyzerCommands = true; },
     makeCtrl,
     [](const std::string& d) {
       return "Set-Echo On\nKRV-SYSTEM-6.3\nNew\nSet-Echo On\nSource-Directory " + d +
              "\nTarget-Directory " + d + "/out\n" + ctrlObjects("0", "", "0") +
              analyzeBlock(d + "/out", "Ctrl") + "Set-Synonym Off\nH2SDL-Options \n" +
              makeBlock(true, "On", "No", "Set-C-Plus-Plus Off\nGenerate-Vorn-C\n") +
              "Set-Echo Off\n";
     }},
    {"no code but compile and link", [](SystemOptions& o) { o.make.GenerateCode = false; },
     makeCtrl,
     [](const std::string& d) {
       return head(d) + ctrlObjects("0", "", "0") + analyzeBlock(d + "/out", "Ctrl") +
              "Set-Synonym Off\nH2SDL-Options \n" +
              makeBlock(true, "On", "No", "Set-C-Plus-Plus Off\nSet-Source Off\nGenerate-Vorn-C\n");
     }},
    {"neither code, makefile nor compile: only analysis", [](SystemOptions&) {},
     [](Fixture& f) { return f.job.analyze(f.node("Ctrl")); },
     [](const std::string& d) {
       return head(d) + ctrlObjects("0", "", "1") + analyzeBlock(d + "/out", "Ctrl") +
              "Set-Synonym Off\nH2SDL-Options \n" +
              makeBlock(false, "On", "No", "Set-C-Plus-Plus Off\nAnalyze\n");
     }},
    {"user makefile is named",
     [](SystemOptions& o) {
       o.make.MakefileMode = MakeDefs::kUserDefined;
       o.make.UserMakefile = "my make.mk";
     },
     makeCtrl,
     [](const std::string& d) {
       return head(d) + ctrlObjects("0", "", "0") + analyzeBlock(d + "/out", "Ctrl") +
              "Set-Synonym Off\nH2SDL-Options \n" +
              makeBlock(true, "Off", "No",
                        "Make-File \"my make.mk\"\nSet-C-Plus-Plus Off\nGenerate-Vorn-C\n");
     }},
    {"generated makefile: its name is not sent",
     [](SystemOptions& o) { o.make.UserMakefile = "my.mk"; }, makeCtrl,
     [](const std::string& d) {
       return head(d) + ctrlObjects("0", "", "0") + analyzeBlock(d + "/out", "Ctrl") +
              "Set-Synonym Off\nH2SDL-Options \n" +
              makeBlock(true, "On", "No", "Set-C-Plus-Plus Off\nGenerate-Vorn-C\n");
     }},
    {"full separation and a file prefix",
     [](SystemOptions& o) {
       o.make.Separation = MakeDefs::kSeparationFull;
       o.make.FileNamePrefix = "p_";
     },
     makeCtrl,
     [](const std::string& d) {
       // The procedure keeps its own mark (0); the block is separated.
       return head(d) + ctrlObjects("1", "p_", "0") + analyzeBlock(d + "/out", "Ctrl") +
              "Set-Synonym Off\nH2SDL-Options \n" +
              makeBlock(true, "On", "Full", "Set-C-Plus-Plus Off\nGenerate-Vorn-C\n", "p_");
     }},
    {"a C++ import in the selection", [](SystemOptions&) {},
     [](Fixture& f) { return f.job.make(f.node("Demo")); },
     [](const std::string& d) {
       return head(d) + "Trellisor-Object 0 1 Demo demo.ssy 0 Demo 0\n" +
              "Trellisor-Object 1 2 Ctrl \"ctrl block.sbk\" 0 Ctrl 0\n" +
              "Trellisor-Object 2 6 Compute compute.spd 0 Compute 0\n" +
              "Trellisor-Object 2 22 Notes \"\" 0 0 \"extra text\" 0\n" +
              "Trellisor-Object 1 53 Lib lib.hpp 0 Lib 0\n" + analyzeBlock(d + "/out", "Demo") +
              "Set-Synonym Off\nH2SDL-Options \n" +
              makeBlock(true, "On", "No", "Set-C-Plus-Plus On\nGenerate-Vorn-C\n");
     }},
    {"make with a command file", [](SystemOptions&) {},
     [](Fixture& f) { return f.job.makeWithCommandFile(*f.node("Ctrl")); },
     [](const std::string& d) {
       return head(d) + ctrlObjects("0", "", "0") + "GR-PR-File " + d + "/out/Ctrl.pr\n" +
              "Set-Synonym Off\nH2SDL-Options \nInclude-File \"" + d + "/ctrl block.sbk\"\n";
     }},
};

// Each case gets a new Fixture. rfind from position 0 acts as a starts-with check, so the sent
// file must lie directly under the scratch directory path.
TEST(AnalyzerScriptTest, OrderFilesLineForLine) {
  for (const ScriptCase& c : kCases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    c.configure(f.current.options());
    ASSERT_TRUE(c.run(f));
    EXPECT_EQ(f.link.order, c.expected(f.dir.path));
    EXPECT_EQ(f.link.mode, 0600u);
    EXPECT_EQ(f.link.sentFile.rfind(f.dir.path + "/", 0), 0u) << f.link.sentFile;
  }
}

// A run without windows of a system whose file holds C++ import options hands them on: the order
// file names a file that begins with the options block and goes on with every import
// file, each without a block of its own; it goes when the job ends. With windows, or
// without such options, no such file is made.
TEST(AnalyzerScriptTest, CppImportOptionsGoWithTheImportFilesWithoutWindows) {
  struct Case {
    const char* what;
    bool graphics;
    bool options;  // the system file holds [CPP2SDLOPTIONS]
    bool readable;
  };
  const Case cases[] = {
      {"without windows", false, true, true},
      {"with windows", true, true, true},
      {"without C++ import options", false, false, true},
      {"with an import file that cannot be read", false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::ScratchDir dir;
    test::writeText(dir.file("s.krv"),
                    std::string("KRV-SYSTEM-6.3\n[SOURCE-TARGET-DIRECTORY]\n[VIEWOPTIONS]\n"
                                "[ANALYSEROPTIONS]\n") +
                        (c.options ? "[CPP2SDLOPTIONS]\nRTTI=True\nPtrPrefix=p_\n" : "") +
                        "[MAKEOPTIONS]\n[DIAGRAMS]\n0 1 Demo demo.ssy 0 0 Demo \"\"\n"
                        "1 52 Clib clib.h 0 0 Clib \"\"\n1 53 Lib lib.hpp 0 0 Lib \"\"\n");
    // clib.h carries its own indented CPP2SDLOPTIONS block; the expected import file keeps the
    // other lines of clib.h but not that block.
    test::writeText(dir.file("clib.h"),
                    "#include <stdio.h>\n  CPP2SDLOPTIONS {\n-c\n}\nint demo_c(void);\n");
    if (c.readable) test::writeText(dir.file("lib.hpp"), "class Demo {};");
    CurrentSystem current;
    std::string err;
    ASSERT_TRUE(current.openSystem(dir.file("s.krv"), false, &err)) << err;
    test::ScriptedUserInterface ui;
    KWStringOutputStream log;
    RecordingLink link;
    AnalyzerJob job{current, ui, log, link};
    job.setTemporaryDirectory(dir.path);
    job.setGraphics(c.graphics);
    // The first root is Demo, the only top-level diagram in this system.
    KRVNode* demo = current.system().roots().front().get();
    // When lib.hpp cannot be read, analyze fails with "Create Temp File", the log names that file,
    // nothing is sent, and no file starting with "krv" remains in the scratch directory.
    if (!c.readable) {
      EXPECT_FALSE(job.analyze(demo));
      EXPECT_EQ(ui.errors, std::vector<std::string>{"Analyze/Make: Create Temp File"});
      EXPECT_NE(log.str().find("C++ import file " + dir.file("lib.hpp") + ": "), std::string::npos)
          << log.str();
      EXPECT_TRUE(link.order.empty());
      for (const auto& e : std::filesystem::directory_iterator(dir.path))
        EXPECT_FALSE(e.path().filename().string().starts_with("krv")) << e.path();
      continue;
    }
    ASSERT_TRUE(job.analyze(demo)) << (ui.errors.empty() ? "" : ui.errors[0]);
    const std::string file = job.importOptionsFile();
    const std::string line = "\nH2SDL-Options \nCPP2SDL-Import-File " + file + "\n";
    // With windows, or without options in the system file, importOptionsFile is empty and the
    // order file has no import line.
    if (c.graphics || !c.options) {
      EXPECT_EQ(file, "");
      EXPECT_EQ(link.order.find("CPP2SDL-Import-File"), std::string::npos) << link.order;
      continue;
    }
    ASSERT_EQ(file.rfind(dir.path + "/krvimport", 0), 0u) << file;
    EXPECT_NE(link.order.find(line), std::string::npos) << link.order;
    // The block at the top is built from RTTI=True and PtrPrefix=p_ in the system file. The import
    // files follow in diagram order: clib.h and then lib.hpp.
    EXPECT_EQ(test::readText(file),
              "CPP2SDLOPTIONS {\n"
              "-dialects \"ANSI\" -rtti -prefix \"ptr=p_ keyword=keyword_ arr=arr_ "
              "incomplete=incomplete_ tpl=tpl_\" -suffix \"uscore=uscore\"\n"
              "}\n"
              "#include <stdio.h>\nint demo_c(void);\n"
              "class Demo {};\n");
    struct stat st;
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Ending the job with AnalyzerDone deletes the import options file along with the rest of the
    // job's files.
    job.AnalyzerDone(0, 0);
    EXPECT_FALSE(std::filesystem::exists(file));
  }
}

}  // namespace
}  // namespace krv
