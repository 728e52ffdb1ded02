// Reading sections: values that are bad, old or ignored, and the texts reported for them.
#include <functional>
#include <memory>

#include "OptionTestSupport.h"
#include "options/AnalyzeOptions.h"
#include "options/MakeOptions.h"
#include "options/OptionRecords.h"
#include "options/PrintOptions.h"
#include "options/ViewOptions.h"

namespace krv {
namespace {

// Each case reads one line into a new record whose XRef is cleared first, so a read that sets XRef
// shows up. Both the report and the resulting fields are checked.
TEST(ReadOptionTest, AnalysisValuesOutOfTheirRules) {
  struct Case {
    const char* line;
    const char* report;
    std::function<bool(const AnalyzeOptions&)> holds;
  };
  // An unknown CoderBufferInSDL name silently falls to kOctetString. ImplicitTypeConvControl fills
  // AllowImplicitTypeConv. PrettyPR accepts on. SystemInstance is accepted but changes no field.
  const Case cases[] = {
      {"ErrorLimit=5000", "ErrorLimit - Integer value 5000 out of range; set to 1000\n",
       [](const AnalyzeOptions& a) { return a.ErrorLimit == 1000; }},
      {"ErrorLimit=many", "ErrorLimit - Illegal integer value many set to 0\n",
       [](const AnalyzeOptions& a) { return a.ErrorLimit == 0; }},
      {"ExpressionLimit=101", "ExpressionLimit - Integer value 101 out of range; set to 100\n",
       [](const AnalyzeOptions& a) { return a.ExpressionLimit == 100; }},
      {"XRef=maybe", "XRef - Unrecognized boolean value maybe set to false\n",
       [](const AnalyzeOptions& a) { return !a.XRef; }},
      {"XRef=YES", "", [](const AnalyzeOptions& a) { return a.XRef; }},
      {"CoderBufferInSDL=Coder-Buf", "",
       [](const AnalyzeOptions& a) { return a.CoderBufferInSDL == AnalyzeOptions::kCoderBuf; }},
      {"CoderBufferInSDL=Bogus", "",
       [](const AnalyzeOptions& a) { return a.CoderBufferInSDL == AnalyzeOptions::kOctetString; }},
      {"ImplicitTypeConvControl=True", "",
       [](const AnalyzeOptions& a) { return a.AllowImplicitTypeConv; }},
      {"MacroPRFile=\"/a b/m.prm\"", "",
       [](const AnalyzeOptions& a) { return a.MacroPRFile == "/a b/m.prm"; }},
      {"PrettyPR=on", "", [](const AnalyzeOptions& a) { return a.PrettyPR; }},
      {"SystemInstance=whatever", "",
       [](const AnalyzeOptions& a) { return a == AnalyzeOptions(); }},
      {"IgnoreWarningsLog=warn.log", "",
       [](const AnalyzeOptions& a) {
         // Reading the log also sets its default copy to the same name.
         return a.IgnoreWarningsLog == "warn.log" && a.IgnoreWarningsLogDefault == "warn.log";
       }},
  };
  for (const Case& c : cases) {
    AnalyzeOptions a;
    a.XRef = false;
    // A new record has XRef on, so restoring it lets the SystemInstance case compare the whole
    // record with a fresh one.
    if (std::string_view(c.line).starts_with("SystemInstance")) a.XRef = true;
    EXPECT_EQ(test::readSection(a, c.line), c.report) << c.line;
    EXPECT_TRUE(c.holds(a)) << c.line;
  }
}

// The older header-import keys fill AnalyzeOptions fields of their own, and they do so only in the
// record that read them.
TEST(ReadOptionTest, OldHeaderImportKeysStayWithTheirRecord) {
  AnalyzeOptions a, other;
  EXPECT_EQ(test::readSection(a, "H2SDLOptions=\"-I inc\"\nH2SDLOptionsActive=True\n"), "");
  EXPECT_EQ(a.OldH2SDLOptions, "-I inc");
  EXPECT_TRUE(a.OldH2SDLOptionsActive);
  EXPECT_EQ(other.OldH2SDLOptions, "");
  EXPECT_FALSE(other.OldH2SDLOptionsActive);
}

TEST(ReadOptionTest, MakeNamesAndTheirOlderSpellings) {
  struct Case {
    const char* line;
    const char* writtenBack;  // the key's line in the section written afterwards
  };
  // Older names are read as current ones: CHILL, SamsungCHILL and Pascal as Cvorn, FirstOccurence
  // as AsDefined, Sometimes as Generate, and Partial and Some as No. Current names are written
  // back as read.
  const Case cases[] = {
      {"TargetLanguage=CHILL", "TargetLanguage=Cvorn"},
      {"TargetLanguage=SamsungCHILL", "TargetLanguage=Cvorn"},
      {"TargetLanguage=Pascal", "TargetLanguage=Cvorn"},
      {"TargetLanguage=X", "TargetLanguage=X"},
      {"Capitalization=FirstOccurence", "Capitalization=AsDefined"},
      {"Capitalization=LowerCase", "Capitalization=LowerCase"},
      {"MakefileMode=Sometimes", "MakefileMode=Generate"},
      {"PrefixType=Partial", "PrefixType=No"},
      {"Separation=Some", "Separation=No"},
  };
  for (const Case& c : cases) {
    MakeOptions m;
    m.TargetLanguage = MakeDefs::kCwisp;  // so that every reading shows in what is written
    m.Capitalization = MakeDefs::kLowerCase;
    m.MakefileMode = MakeDefs::kUserDefined;
    m.PrefixType = MakeDefs::kSpecial;
    m.Separation = MakeDefs::kSeparationFull;
    EXPECT_EQ(test::readSection(m, c.line), "") << c.line;
    std::string out = test::written(m, true);
    EXPECT_NE(out.find(std::string(c.writtenBack) + "\n"), std::string::npos) << c.line << out;
  }
}

// Reading Czarnet replaces the kernel only when it is VXEADEBCOM, and it picks the C++ variant
// when CPlusPlus is set. Any other kernel is kept.
TEST(ReadOptionTest, CzarnetTargetMovesTheDefaultKernel) {
  struct Case {
    const char* kernel;
    bool cplusplus;
    const char* expected;
  };
  const Case cases[] = {
      {"VXEADEBCOM", false, "czarnet/czarnet_appl_gcc"},
      {"VXEADEBCOM", true, "czarnet/czarnet_appl_gcc_cpp"},
      {"mykernel", false, "mykernel"},
  };
  for (const Case& c : cases) {
    MakeOptions m;
    m.Kernel = c.kernel;
    m.CPlusPlus = c.cplusplus;
    EXPECT_EQ(test::readSection(m, "TargetLanguage=Czarnet"), "");
    EXPECT_EQ(m.TargetLanguage, MakeDefs::kCzarnet);
    EXPECT_EQ(m.Kernel, c.expected) << c.kernel << c.cplusplus;
  }
}

// These retired keys are accepted but leave the record equal to a new one. The two view keys take
// any value without a report.
TEST(ReadOptionTest, RecognisedButIgnoredKeys) {
  MakeOptions m;
  for (const char* key : {"GenerateOldSDLOperatorCode", "ASN1CoderName", "SDLCoderName",
                          "EnablePartitioning", "MakeTool"})
    EXPECT_TRUE(m.ReadOption(key, "True", nullptr)) << key;
  EXPECT_TRUE(m == MakeOptions());
  ViewOptions v;
  KWStringOutputStream warnings;
  EXPECT_TRUE(v.ReadOption("ShowDiagrams", "bogus", &warnings));
  EXPECT_TRUE(v.ReadOption("ShowDocuments", "bogus", &warnings));
  EXPECT_EQ(warnings.str(), "");
}

// An unknown key makes ReadOption return false. The wording depends on the record: most start with
// Warning, IndexOptions does not, and both print records say the option is not found.
TEST(ReadOptionTest, UnknownKeysAreReportedInEachRecordsWords) {
  struct Case {
    std::function<std::unique_ptr<KRVOptions>()> make;
    const char* report;
  };
  const Case cases[] = {
      {[] { return std::make_unique<AnalyzeOptions>(); },
       "Warning: Unknown option Bogus ignored\n"},
      {[] { return std::make_unique<MakeOptions>(); }, "Warning: Unknown option Bogus ignored\n"},
      {[] { return std::make_unique<ViewOptions>(); }, "Warning: Unknown option Bogus ignored\n"},
      {[] { return std::make_unique<StateMatrixOptions>(); },
       "Warning: Unknown option Bogus ignored\n"},
      {[] { return std::make_unique<ConvertOptions>(); },
       "Warning: Unknown option Bogus ignored\n"},
      {[] { return std::make_unique<IndexOptions>(); }, "Unknown option Bogus ignored\n"},
      {[] { return std::make_unique<PrintOptions>(); }, "Option \"Bogus\" not found\n"},
      {[] { return std::make_unique<PrintInfo>(); }, "Option \"Bogus\" not found\n"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<KRVOptions> record = c.make();
    KWStringOutputStream warnings;
    EXPECT_FALSE(record->ReadOption("Bogus", "1", &warnings));
    EXPECT_EQ(warnings.str(), c.report);
    EXPECT_FALSE(record->ReadOption("Bogus", "1", nullptr));  // no stream, no report
  }
}

// A print value that fails its rule is reported as a Category Error in its key, and the record
// stays equal to a new one. Failing values include unknown names, a scale above 800, non-numbers
// and a negative SetupOptions. The value 800 itself is accepted.
TEST(ReadOptionTest, PrintCategoryErrorsKeepTheValue) {
  struct Case {
    const char* line;
    const char* report;
  };
  const Case cases[] = {
      {"ScaleMode=Huge", "Category Error in ScaleMode\n"},
      {"ScalePercent=801", "Category Error in ScalePercent\n"},
      {"ScalePercent=big", "Category Error in ScalePercent\n"},
      {"Orientation=Sideways", "Category Error in Orientation\n"},
      {"SetupOptions=-1", "Category Error in SetupOptions\n"},
  };
  for (const Case& c : cases) {
    PrintOptions p;
    EXPECT_EQ(test::readSection(p, c.line), c.report) << c.line;
    EXPECT_TRUE(p == PrintOptions()) << c.line;
  }
  PrintOptions p;
  EXPECT_EQ(test::readSection(p, "ScalePercent=800\nOrientation=Landscape\nScaleMode=FitWidth"),
            "");
  EXPECT_EQ(p.ScalePercent, 800);
  EXPECT_EQ(p.Orientation, PrintOptions::kLandscape);
  EXPECT_EQ(p.ScaleMode, PrintOptions::kFitWidth);
}

// PrinterCommand and PrinterFile fill the fields that the job form writes as Execute and
// OutputFile, so one read shows in both forms.
TEST(ReadOptionTest, PrintSectionAndJobKeysShareTheirFields) {
  PrintOptions p;
  EXPECT_EQ(test::readSection(p, "PrinterCommand=\"lp -d office\"\nPrinterFile=out.ps"), "");
  std::string job;
  p.WriteJob(job);
  EXPECT_NE(job.find("\nOutputFile=out.ps\nExecute=\"lp -d office\"\n"), std::string::npos) << job;
}

TEST(ReadOptionTest, ViewValues) {
  struct Case {
    const char* line;
    const char* report;
    std::function<bool(const ViewOptions&)> holds;
  };
  // Scale is clamped to the range 20 to 800. ShowPages starts true, so a bad value shows by
  // turning it false. Enum names are exact, so "tree" leaves kList, not the kTree the record held
  // before.
  const Case cases[] = {
      {"Scale=10", "Scale - Integer value 10 out of range; set to 20\n",
       [](const ViewOptions& v) { return v.Scale == 20; }},
      {"Scale=900", "Scale - Integer value 900 out of range; set to 800\n",
       [](const ViewOptions& v) { return v.Scale == 800; }},
      {"ShowPages=sometimes", "ShowPages - Unrecognized boolean value sometimes set to false\n",
       [](const ViewOptions& v) { return !v.ShowPages; }},
      {"ShowLongMenus=False", "", [](const ViewOptions& v) { return v.ShortMenus; }},
      {"TreeRepresentation=Tree", "",
       [](const ViewOptions& v) { return v.TreeRepresentation == ViewOptions::kTree; }},
      {"TreeRepresentation=tree", "",
       [](const ViewOptions& v) { return v.TreeRepresentation == ViewOptions::kList; }},
  };
  for (const Case& c : cases) {
    ViewOptions v;
    v.ShowPages = true;
    v.TreeRepresentation = ViewOptions::kTree;
    EXPECT_EQ(test::readSection(v, c.line), c.report) << c.line;
    EXPECT_TRUE(c.holds(v)) << c.line;
  }
}

// A new record starts at 1.1.1.1. The text 3.1.4 fills three levels. The missing fourth level is
// parsed from empty text, so it becomes 0 and is reported as illegal.
TEST(ReadOptionTest, StartChapterNumbers) {
  ChapterOptions c;
  EXPECT_EQ(c.StartChapter, (std::array<int, 4>{1, 1, 1, 1}));
  EXPECT_EQ(test::readSection(c, "StartChapter=3.1.4"),
            "StartChapter - Illegal integer value  set to 0\n");
  EXPECT_EQ(c.StartChapter, (std::array<int, 4>{3, 1, 4, 0}));
}

}  // namespace
}  // namespace krv
