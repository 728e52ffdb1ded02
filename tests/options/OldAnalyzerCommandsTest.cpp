// Analysis options kept as Analyzer commands in the oldest system files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "options/OldAnalyzerCommands.h"

namespace krv {
namespace {

// Each line is read alone into fresh options, and its predicate checks the one field the command
// should set. The error limit is kept within 1 to 1000: 0 becomes 1, 5000 becomes 1000 and 12 is
// kept.
TEST(OldAnalyzerCommandsTest, EachCommandSetsItsOption) {
  struct Case {
    const char* line;
    // Captureless lambdas convert to this plain function pointer.
    bool (*holds)(const AnalyzeOptions&, const MakeOptions&);
  };
  const Case cases[] = {
      {"Set-Syntax Off",
       [](const AnalyzeOptions& a, const MakeOptions&) { return !a.SyntaxControl; }},
      {"Set-Macro On",
       [](const AnalyzeOptions& a, const MakeOptions&) { return a.MacroExpansion; }},
      {"Set-Semantic Off",
       [](const AnalyzeOptions& a, const MakeOptions&) { return !a.SemanticControl; }},
      {"Set-References Off",
       [](const AnalyzeOptions& a, const MakeOptions&) { return !a.ReferenceControl; }},
      {"Set-Warn-Else-Answer Off",
       [](const AnalyzeOptions& a, const MakeOptions&) { return !a.MissingElseControl; }},
      {"Set-Warn-Match-Answer Off",
       [](const AnalyzeOptions& a, const MakeOptions&) { return !a.MissingAnswerValuesControl; }},
      {"Set-Warn-Parameter-Mismatch On",
       [](const AnalyzeOptions& a, const MakeOptions&) { return a.ParameterMismatchControl; }},
      {"Set-External-Type-Free-Function Off",
       [](const AnalyzeOptions& a, const MakeOptions&) { return !a.ExternalTypeFreeControl; }},
      {"Set-Error-Limit 0",
       [](const AnalyzeOptions& a, const MakeOptions&) { return a.ErrorLimit == 1; }},
      {"Set-Error-Limit 5000",
       [](const AnalyzeOptions& a, const MakeOptions&) { return a.ErrorLimit == 1000; }},
      {"Set-Error-Limit 12",
       [](const AnalyzeOptions& a, const MakeOptions&) { return a.ErrorLimit == 12; }},
      {"Set-Prefix No", [](const AnalyzeOptions&,
                           const MakeOptions& m) { return m.PrefixType == MakeDefs::kPrefixNo; }},
      {"Set-Prefix Entity",
       [](const AnalyzeOptions&, const MakeOptions& m) {
         return m.PrefixType == MakeDefs::kEntityClass;
       }},
      {"Set-Prefix Special",
       [](const AnalyzeOptions&, const MakeOptions& m) {
         return m.PrefixType == MakeDefs::kSpecial;
       }},
      {"Set-Env-Header On",
       [](const AnalyzeOptions&, const MakeOptions& m) { return m.GenerateEnvHeader; }},
      {"Set-Lower-Case On",
       [](const AnalyzeOptions&, const MakeOptions& m) {
         return m.Capitalization == MakeDefs::kLowerCase;
       }},
      {"Set-Code-Generation Full",
       [](const AnalyzeOptions&, const MakeOptions& m) {
         return m.Separation == MakeDefs::kSeparationFull;
       }},
      {"Set-Code-Generation User",
       [](const AnalyzeOptions&, const MakeOptions& m) {
         return m.Separation == MakeDefs::kSeparationUserDefined;
       }},
      {"Set-Make Off",
       [](const AnalyzeOptions&, const MakeOptions& m) {
         return m.MakefileMode == MakeDefs::kUserDefined;
       }},
      {"Set-Kernel VXEDEBCOM",
       [](const AnalyzeOptions&, const MakeOptions& m) { return m.Kernel == "VXEDEBCOM"; }},
      {"Set-Compile-Link Off",
       [](const AnalyzeOptions&, const MakeOptions& m) { return !m.CompileAndLink; }},
      // Only "On" is true: any other word turns a switch off.
      {"Set-Macro on",
       [](const AnalyzeOptions& a, const MakeOptions&) { return !a.MacroExpansion; }},
  };
  for (const Case& c : cases) {
    AnalyzeOptions a;
    MakeOptions m;
    // Start from the opposite of the defaults where the default would hide the effect.
    a.MacroExpansion = std::string(c.line) == "Set-Macro on";
    m.Separation = MakeDefs::kSeparationNo;
    // No line here is unknown, so no callback is needed and nullptr is passed.
    EXPECT_TRUE(readOldAnalyzerCommands(c.line, a, m, nullptr)) << c.line;
    EXPECT_TRUE(c.holds(a, m)) << c.line;
  }
}

// These commands are recognised but change nothing: the callback is never asked, and both option
// sets stay at their defaults. Set-XRef and Set-Source are among them, although the writer emits
// them. Blank and whitespace-only lines are skipped.
TEST(OldAnalyzerCommandsTest, RecognisedCommandsWithoutEffectChangeNothing) {
  AnalyzeOptions a;
  MakeOptions m;
  const std::string text =
      "Set-Dynamic On\nSet-Mode Off\nSet-Object On\nSet-Separate On\nSet-Output On\n"
      "Set-Unparse On\nSet-Graph-Unparse On\nSet-Sort-Value On\nSet-State-Location On\n"
      "Set-NextState-Location On\nSet-State-NextState On\nSet-Stimuli-NextState On\n"
      "Set-System-Instance On\nSet-Reachability On\nSet-Stimuli-OutPut On\n"
      "Set-Signal-Handling On\nSet-DRef On\nSet-XRef Off\nSet-All-System-Instances On\n"
      "Set-Source Off\n\n   \n";
  int asked = 0;
  EXPECT_TRUE(
      readOldAnalyzerCommands(text, a, m, [&](const std::string&) { return ++asked, true; }));
  EXPECT_EQ(asked, 0);
  EXPECT_TRUE(a == AnalyzeOptions());
  EXPECT_TRUE(m == MakeOptions());
}

// Runs twice: answering true goes on reading, answering false stops and makes the read return
// false.
TEST(OldAnalyzerCommandsTest, AnUnknownCommandIsAskedAboutAndDecliningStopsReading) {
  for (bool goOn : {true, false}) {
    AnalyzeOptions a;
    MakeOptions m;
    std::vector<std::string> asked;
    bool ok = readOldAnalyzerCommands("Set-Syntax Off\nSet-Wobble On\nSet-Semantic Off\n", a, m,
                                      [&](const std::string& text) {
                                        asked.push_back(text);
                                        return goOn;
                                      });
    EXPECT_EQ(ok, goOn);
    // The callback gets the full message text naming the unknown command, exactly once.
    EXPECT_EQ(asked,
              (std::vector<std::string>{"Unknown KRV2 analyzer command Set-Wobble, ignored."}));
    // Options set before the unknown line stay set whatever the answer.
    EXPECT_FALSE(a.SyntaxControl);        // read before the question
    EXPECT_EQ(a.SemanticControl, !goOn);  // read only when the user went on
  }
}

}  // namespace
}  // namespace krv
