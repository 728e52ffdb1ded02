// The Analyzer commands of the records that steer the Analyzer, line for line.
#include "OptionTestSupport.h"
#include "options/AnalyzeOptions.h"
#include "options/DirectoryOptions.h"
#include "options/ImportOptions.h"
#include "options/MakeOptions.h"

namespace krv {
namespace {

// Shared fixture for the command-text tests below; it holds no state, so each test builds its own
// options.
class AnalyzerFormTest : public ::testing::Test {};

// Exact text written for analyzeForRun() with no switch changed, in the order the writer emits it.
// The three file lines echo the paths set in analyzeForRun. Lines that appear only when a switch
// is set (Instance-File, ASN1-Keyword-File, Filter, Synonym-File, SDL-Keyword-File) are absent
// here; the next test adds them.
constexpr const char* kAnalyzeDefault =
    "Set-Case-Sensitive Off\n"
    "Set-Implicit-Type-Conversion Off\n"
    "Coder-Buffer-In-SDL None\n"
    "Set-Error-Limit 30\n"
    "Set-Expand-Include Off\n"
    "Set-Expression-Limit 0\n"
    "GR-PR-File /sys/target/demo.pr\n"
    "Set-Optional-Make Off\n"
    "Set-Instance Off\n"
    "Set-Ignore-Hidden On\n"
    "Set-Krv-Ref On\n"
    "Set-Macro Off\n"
    "Macro-PR-File /sys/target/demo.prm\n"
    "Set-Warn-Optional-Parameter On\n"
    "Set-Warn-Output On\n"
    "Set-References On\n"
    "Set-Warn-Else-Answer On\n"
    "Set-Warn-Match-Answer On\n"
    "Set-Warn-Parameter-Mismatch Off\n"
    "Set-External-Type-Free-Function On\n"
    "Set-Semantic On\n"
    "Set-Syntax On\n"
    "Set-Warn-Parameter-Count On\n"
    "Set-Upcase-Keyword-Pretty Off\n"
    "Set-Warn-Usage On\n"
    "Set-XRef On\n"
    "XRef-File /sys/target/demo.xrf\n"
    "Set-Predefined-XRef Off\n"
    "Set-Full Off\n";

// Fills the paths that the written text depends on. GR-PR-File, Macro-PR-File and XRef-File echo
// the first three. The instance file shows up only once InstanceFile is set. The target directory
// is where the casesensitive file names are placed.
AnalyzeOptions analyzeForRun() {
  AnalyzeOptions a;
  a.GRPRFile = "/sys/target/demo.pr";
  a.MacroPRFile = "/sys/target/demo.prm";
  a.XRefFile = "/sys/target/demo.xrf";
  a.InstanceFileName = "/sys/target/demo.ins";
  a.TargetDirectory = "/sys/target";
  return a;
}

TEST_F(AnalyzerFormTest, AnalyzeOptionsAtDefaults) {
  // Byte-for-byte comparison, so moving, renaming or respacing any line of the Analyzer form fails
  // here.
  EXPECT_EQ(test::written(analyzeForRun(), false), kAnalyzeDefault);
}

// Every switch below changes or adds at least one line. The expected text shows where each new
// line is slotted in among the default lines.
TEST_F(AnalyzerFormTest, AnalyzeOptionsWithEverySwitchThatAddsLines) {
  AnalyzeOptions a = analyzeForRun();
  // Turns Set-Case-Sensitive On. With it, the XRef-File line no longer echoes XRefFile: it becomes
  // /sys/target/casesensitive.xrf, in the target directory.
  a.CaseSensitiveSDL = true;
  a.ASN1KeywordFile = true;
  // The name holds a blank, so it is written in double quotes; paths without blanks, such as the
  // GR-PR-File, stay unquoted.
  a.ASN1KeywordFileName = "my keys.asn";
  a.ASN1Parameter = true;
  a.CoderBufferInSDL = AnalyzeOptions::kCustomCoderBuf;
  a.ErrorLimit = 1000;
  a.Filter = true;
  // Filter On is not written as a switch; the command itself is written after "Filter", quoted
  // because it holds blanks.
  a.FilterCommand = "sed -e s/a/b/";
  a.InstanceFile = true;
  a.MacroExpansion = true;
  // There is no separate switch for synonyms: a non-empty name alone yields both "Set-Synonym On"
  // and the Synonym-File line.
  a.SynonymFileName = "syn.txt";
  // Switching XRef off still writes an XRef-File line; only the Set-XRef value changes.
  a.XRef = false;
  // Adds an SDL-Keyword-File line right after XRef-File. Its name, casesensitive.key in the target
  // directory, does not come from any field set here.
  a.SDLKeywordFile = true;
  a.SetPredefinedXRef = true;
  // Set-Full On comes from StructureChanged here; the next test gets the same line from
  // FullAnalysis.
  a.StructureChanged = true;
  EXPECT_EQ(test::written(a, false),
            "Set-Case-Sensitive On\n"
            "Set-Implicit-Type-Conversion Off\n"
            "ASN1-Keyword-File \"my keys.asn\"\n"
            "Coder-Buffer-In-SDL Custom-Coder-Buf\n"
            "Set-Error-Limit 1000\n"
            "Set-Expand-Include Off\n"
            "Set-Expression-Limit 0\n"
            "Filter \"sed -e s/a/b/\"\n"
            "GR-PR-File /sys/target/demo.pr\n"
            "Set-Optional-Make Off\n"
            "Set-Instance On\n"
            "Instance-File /sys/target/demo.ins\n"
            "Set-Ignore-Hidden On\n"
            "Set-Krv-Ref On\n"
            "Set-Macro On\n"
            "Macro-PR-File /sys/target/demo.prm\n"
            "Set-Warn-Optional-Parameter On\n"
            "Set-Warn-Output On\n"
            "Set-References On\n"
            "Set-Warn-Else-Answer On\n"
            "Set-Warn-Match-Answer On\n"
            "Set-Warn-Parameter-Mismatch Off\n"
            "Set-External-Type-Free-Function On\n"
            "Set-Semantic On\n"
            "Set-Synonym On\n"
            "Synonym-File syn.txt\n"
            "Set-Syntax On\n"
            "Set-Warn-Parameter-Count On\n"
            "Set-Upcase-Keyword-Pretty Off\n"
            "Set-Warn-Usage On\n"
            "Set-XRef Off\n"
            "XRef-File /sys/target/casesensitive.xrf\n"
            "SDL-Keyword-File /sys/target/casesensitive.key\n"
            "Set-Predefined-XRef On\n"
            "Set-Full On\n");
}

// Only the tail is checked, so the test does not depend on every other line. The whole output is
// streamed when the check fails.
TEST_F(AnalyzerFormTest, AnalyzeOptionsFullRunFlag) {
  AnalyzeOptions a = analyzeForRun();
  a.FullAnalysis = true;
  std::string out = test::written(a, false);
  EXPECT_TRUE(out.ends_with("\nSet-Full On\n")) << out;
}

// Text written for a default MakeOptions. Empty prefixes still give their line, with a trailing
// blank after the command word. The last line is the generate command chosen from the default
// language and flags.
constexpr const char* kMakeDefault =
    "ASN1-Coder-Prefix \n"
    "Set-Lower-Case Off\n"
    "Set-C-Compiler-Driver Off\n"
    "Set-Compile-Link On\n"
    "Set-ASN-Coder Off\n"
    "Set-Env-Function Off\n"
    "Set-Env-Header Off\n"
    "Set-SDL-Coder Off\n"
    "Set-Signal-Number Off\n"
    "Set-Kernel VXEADEBCOM\n"
    "Set-Make On\n"
    "Set-Prefix Full\n"
    "Set-Modularity No\n"
    "Set-File-Prefix \n"
    "Set-C-Plus-Plus Off\n"
    "Generate-Vorn-C\n";

TEST_F(AnalyzerFormTest, MakeOptionsAtDefaults) {
  EXPECT_EQ(test::written(MakeOptions(), false), kMakeDefault);
}

// Traces each field to its line: lower case gives Set-Lower-Case On, and an env header gives six
// Env-Header lines with fixed name patterns. StandardKernel false makes Set-Kernel carry
// UserKernel. PrefixType entity gives "Set-Prefix Entity", and user-defined separation gives
// "Set-Modularity User".
TEST_F(AnalyzerFormTest, MakeOptionsWithPrefixedNamesAndOtherNames) {
  MakeOptions m;
  m.ASN1CoderPrefix = "asn_";
  m.Capitalization = MakeDefs::kLowerCase;
  m.GenerateEnvHeader = true;
  m.GeneratePrefixedNames = true;
  m.StandardKernel = false;
  m.UserKernel = "/kernels/mine";
  m.PrefixType = MakeDefs::kEntityClass;
  m.Separation = MakeDefs::kSeparationUserDefined;
  m.FileNamePrefix = "p_";
  m.CPlusPlus = true;
  EXPECT_EQ(test::written(m, false),
            "ASN1-Coder-Prefix asn_\n"
            "Set-Lower-Case On\n"
            "Set-C-Compiler-Driver Off\n"
            "Set-Compile-Link On\n"
            "Set-ASN-Coder Off\n"
            "Set-Env-Function Off\n"
            "Set-Env-Header On\n"
            "Env-Header-Type-Name typ_%s_%n\n"
            "Env-Header-Synonym-Name syn_%s_%n\n"
            "Env-Header-Signal-Name sig_%s_%n\n"
            "Env-Header-Operators on\n"
            "Env-Header-Literal-Name lit_%s_%n\n"
            "Env-Header-Channel-Name cha_%s_%n\n"
            "Set-SDL-Coder Off\n"
            "Set-Signal-Number Off\n"
            "Set-Kernel /kernels/mine\n"
            "Set-Make On\n"
            "Set-Prefix Entity\n"
            "Set-Modularity User\n"
            "Set-File-Prefix p_\n"
            "Set-C-Plus-Plus On\n"
            "Generate-Vorn-C\n");
}

// The lines from "Set-Make" on, for each makefile mode; the file names that do not belong to
// the mode are not sent.
TEST_F(AnalyzerFormTest, MakeOptionsMakefileModes) {
  // One makefile mode and the exact lines expected from "Set-Make" up to Set-C-Plus-Plus.
  struct Case {
    int mode;
    const char* lines;
  };
  // Plain generation names no file. Template generation adds the template, quoted for its blank.
  // User-defined turns Set-Make Off and names the user's makefile.
  const Case cases[] = {
      {MakeDefs::kGenerate, "Set-Make On\nSet-Prefix Full\nSet-Modularity No\nSet-File-Prefix \n"},
      {MakeDefs::kTemplateGenerate,
       "Set-Make On\nSet-Prefix Full\nSet-Modularity No\nSet-File-Prefix \n"
       "Make-Template-File \"/my dir/t.tpm\"\n"},
      {MakeDefs::kUserDefined,
       "Set-Make Off\nSet-Prefix Full\nSet-Modularity No\nSet-File-Prefix \n"
       "Make-File /my/Makefile\n"},
  };
  for (const Case& c : cases) {
    MakeOptions m;
    m.MakefileMode = c.mode;
    // Both names are filled for every mode, so a name missing from the output proves the writer
    // drops it by mode.
    m.UserMakefile = "/my/Makefile";
    m.UserTemplate = "/my dir/t.tpm";
    std::string out = test::written(m, false);
    // substr throws std::out_of_range if "Set-Make " is missing, since find then returns npos; the
    // test relies on that line always being written.
    std::string tail = out.substr(out.find("Set-Make "));
    EXPECT_EQ(tail, std::string(c.lines) + "Set-C-Plus-Plus Off\nGenerate-Vorn-C\n") << c.mode;
  }
}

// The final command depends on the target language and on three flags.
TEST_F(AnalyzerFormTest, MakeOptionsLastCommand) {
  struct Case {
    int language;
    bool generateCode, generateMakefile, compileAndLink;
    const char* last;
  };
  // An unknown language, such as 99, falls back to Generate-Vorn-C. If code generation is off but
  // a makefile or compile/link is wanted, "Set-Source Off" precedes the generate command. With all
  // three flags off, only "Analyze" is sent.
  const Case cases[] = {
      {MakeDefs::kCvorn, true, true, true, "Generate-Vorn-C\n"},
      {MakeDefs::kCtaldris, true, true, true, "Generate-Taldris-C\n"},
      {MakeDefs::kCwisp, true, true, true, "Generate-Wisp-C\n"},
      {MakeDefs::kCzarnet, true, true, true, "Generate-Zarnet-C\n"},
      {MakeDefs::kSDLQuellar, true, true, true, "Generate-Quellar\n"},
      {MakeDefs::kX, true, true, true, "Generate-X\n"},
      {99, true, true, true, "Generate-Vorn-C\n"},
      {MakeDefs::kCtaldris, false, false, true, "Set-Source Off\nGenerate-Taldris-C\n"},
      {MakeDefs::kCvorn, false, true, false, "Set-Source Off\nGenerate-Vorn-C\n"},
      {MakeDefs::kCvorn, false, false, false, "Analyze\n"},
  };
  for (const Case& c : cases) {
    MakeOptions m;
    m.TargetLanguage = c.language;
    m.GenerateCode = c.generateCode;
    m.GenerateMakefile = c.generateMakefile;
    m.CompileAndLink = c.compileAndLink;
    std::string out = test::written(m, false);
    // Anchoring the tail at Set-C-Plus-Plus proves nothing else is written between it and the
    // final command.
    EXPECT_TRUE(out.ends_with(std::string("Set-C-Plus-Plus Off\n") + c.last)) << c.language << "\n"
                                                                              << out;
  }
}

// With no standard kernel and an empty UserKernel, no Set-Kernel line is written at all, not even
// an empty one.
TEST_F(AnalyzerFormTest, MakeOptionsWithoutAKernelSendsNone) {
  MakeOptions m;
  m.StandardKernel = false;
  EXPECT_EQ(test::written(m, false).find("Set-Kernel"), std::string::npos);
}

// Every option is followed by a blank, so even the empty default line ends in "H2SDL-Options \n".
TEST_F(AnalyzerFormTest, H2SDLSwitches) {
  H2SDLOptions h;
  EXPECT_EQ(test::written(h, false), "H2SDL-Options \n");
  h.Preprocessor = "cpp -P";
  h.UsePreprocessorOptions = true;
  h.PreprocessorOptions = "-I/usr/include";
  h.UseFullPath = false;
  h.TranslateEnum = false;
  h.AllWarnings = true;
  // "cpp -P" holds a blank and is quoted after -C; "-I/usr/include" has none and is not quoted
  // after -O. UseFullPath and TranslateEnum false add -l and -e, and AllWarnings adds -w.
  EXPECT_EQ(test::written(h, false), "H2SDL-Options -C \"cpp -P\" -O -I/usr/include -l -e -w \n");
}

// By default the line already holds the ANSI dialect, the five default prefixes and the default
// uscore suffix.
TEST_F(AnalyzerFormTest, CPP2SDLSwitches) {
  CPP2SDLOptionsStruct c;
  EXPECT_EQ(test::written(c, false),
            "CPP2SDL-Options -dialects \"ANSI\" "
            "-prefix \"ptr=ptr_ keyword=keyword_ arr=arr_ incomplete=incomplete_ tpl=tpl_\" "
            "-suffix \"uscore=uscore\" \n");
  c.InputLanguageC = true;
  c.InputLanguageMicrosoft = true;
  c.InputLanguageGNU = true;
  c.RTTI = true;
  c.RecognizeSDLsorts = true;
  c.ObjectSlicing = true;
  c.Preprocessor = "gcc";
  c.UsePreprocessorOptions = true;
  c.PreprocessorOptions = "-E -DX";
  c.PtrPrefix = "p_";
  c.UscoreSuffix = "u";
  c.NoAbsolutePath = true;
  c.GenerateCPPTypes = true;
  c.OptimizeClassPointers = true;
  // The Microsoft and GNU flags add MSVC and GCC to the quoted dialect list, and the C flag adds
  // "-c". "gcc" is unquoted but "-E -DX" is quoted. PtrPrefix replaces only the ptr= entry, and
  // UscoreSuffix changes only the suffix.
  EXPECT_EQ(test::written(c, false),
            "CPP2SDL-Options -c -dialects \"ANSI MSVC GCC\" -rtti -sdlsorts -slicing -C gcc "
            "-O \"-E -DX\" "
            "-prefix \"ptr=p_ keyword=keyword_ arr=arr_ incomplete=incomplete_ tpl=tpl_\" "
            "-suffix \"uscore=u\" -noabsolutepath -generatecpptypes -optclasspointers \n");
}

// A relative source directory is joined to the base directory. An absolute target is kept and
// quoted for its blank.
TEST_F(AnalyzerFormTest, DirectoriesAreSentAbsolute) {
  DirectoryOptions d;
  d.BaseDirectory = "/home/me/sys";
  d.SourceDirectory = "src";
  d.TargetDirectory = "/abs/out dir";
  EXPECT_EQ(test::written(d, false),
            "Source-Directory /home/me/sys/src\nTarget-Directory \"/abs/out dir\"\n");
  // An empty source directory yields the base directory itself. A target starting with $ is not
  // joined to the base and is written as it stands.
  d.SourceDirectory.clear();
  d.TargetDirectory = "$OUT/gen";
  EXPECT_EQ(test::written(d, false), "Source-Directory /home/me/sys\nTarget-Directory $OUT/gen\n");
}

}  // namespace
}  // namespace krv
