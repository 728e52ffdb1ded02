/*
 * Defines the MakeOptions row table, the enumeration name lists and the Analyzer command form of
 * the make options. Each row ties a key to its field, kind, default text and preference resource,
 * and either names an Analyzer command or carries a lambda that writes its own lines. The row
 * helpers called by SetDefaults, Write, ReadOption, LoadPreferences and Compare all work from
 * rows(). The command form is the row output, then Set-C-Plus-Plus, then the closing command from
 * writeLastCommand. ReadOption adds a Czarnet kernel switch and quietly accepts a set of retired
 * keys.
 */
#include "options/MakeOptions.h"

namespace krv {
namespace {

using M = MakeOptions;
using Row = OptionRow<M>;
constexpr OptionKind kB = OptionKind::kBool;
constexpr OptionKind kT = OptionKind::kText;
constexpr OptionKind kE = OptionKind::kEnum;

// The first name of a code is the one written; the others are older spellings still read.
constexpr EnumName kTargetLanguageList[] = {{M::kCvorn, "Cvorn"},
                                            {M::kCtaldris, "Ctaldris"},
                                            {M::kCwisp, "Cwisp"},
                                            {M::kCzarnet, "Czarnet"},
                                            {M::kSDLQuellar, "SDLQuellar"},
                                            {M::kX, "X"},
                                            {M::kCvorn, "CHIPSYCHILL"},
                                            {M::kCvorn, "CHILL"},
                                            {M::kCvorn, "ETRICHILL"},
                                            {M::kCvorn, "SamsungCHILL"},
                                            {M::kCvorn, "CSDL"}};
// File names of PrefixType; the Analyzer spells kEntityClass as "Entity", so the command form uses
// kPrefixCommandList instead.
constexpr EnumName kPrefixTypeList[] = {{M::kPrefixNo, "No"},
                                        {M::kEntityClass, "EntityClass"},
                                        {M::kPrefixFull, "Full"},
                                        {M::kSpecial, "Special"}};
// Likewise the file says UserDefined where the Analyzer command says User.
constexpr EnumName kSeparationList[] = {{M::kSeparationNo, "No"},
                                        {M::kSeparationUserDefined, "UserDefined"},
                                        {M::kSeparationFull, "Full"}};
constexpr EnumName kCapitalizationList[] = {{M::kLowerCase, "LowerCase"},
                                            {M::kAsDefined, "AsDefined"}};
// MakefileMode's three codes drive Set-Make and the when tests of the UserMakefile and
// UserTemplate rows; as MakefileMode holds one code, at most one of those two tests holds at a
// time.
constexpr EnumName kMakefileModeList[] = {{M::kGenerate, "Generate"},
                                          {M::kTemplateGenerate, "TemplateGenerate"},
                                          {M::kUserDefined, "UserDefined"}};

// The names the Analyzer knows for prefix kinds and separation.
constexpr EnumName kPrefixCommandList[] = {{M::kPrefixNo, "No"},
                                           {M::kEntityClass, "Entity"},
                                           {M::kPrefixFull, "Full"},
                                           {M::kSpecial, "Special"}};
constexpr EnumName kSeparationCommandList[] = {
    {M::kSeparationNo, "No"}, {M::kSeparationUserDefined, "User"}, {M::kSeparationFull, "Full"}};
// These two OptionEnum objects serve only the analyzer lambdas of PrefixType and Separation,
// turning a stored code into the Analyzer's name.
const OptionEnum kPrefixCommands{kPrefixCommandList, M::kPrefixFull};
const OptionEnum kSeparationCommands{kSeparationCommandList, M::kSeparationNo};

// Appended unchanged, with its %s and %n placeholders, only when GeneratePrefixedNames is set;
// nothing at all is written otherwise.
constexpr std::string_view kPrefixedNameLines =
    "Env-Header-Type-Name typ_%s_%n\n"
    "Env-Header-Synonym-Name syn_%s_%n\n"
    "Env-Header-Signal-Name sig_%s_%n\n"
    "Env-Header-Operators on\n"
    "Env-Header-Literal-Name lit_%s_%n\n"
    "Env-Header-Channel-Name cha_%s_%n\n";

// The generate command of each target language, in code order from 100.
constexpr std::string_view kGenerateCommands[] = {"Generate-Vorn-C",  "Generate-Taldris-C",
                                                  "Generate-Wisp-C",  "Generate-Zarnet-C",
                                                  "Generate-Quellar", "Generate-X"};

// Writes one Analyzer command as "command value\n"; each lambda below that writes a single command
// uses it.
void line(std::string& out, std::string_view command, std::string_view value) {
  out.append(command).append(" ").append(value).append("\n");
}

// Rows with .command name their Analyzer command and leave the value to the shared writer, and
// rows with .analyzer write their own lines. Rows with neither, such as GenerateCode,
// StandardKernel and TargetLanguage, are either read by another row's lambda or by
// writeLastCommand, or only stored.
const Row kRows[] = {
    {.key = "ASN1CoderPrefix",
     .kind = kT,
     .field = &M::ASN1CoderPrefix,
     .resource = "Trellisor*ASN1CoderPrefix",
     .command = "ASN1-Coder-Prefix"},
    {.key = "Capitalization",
     .kind = kE,
     .field = &M::Capitalization,
     .defaultText = "AsDefined",
     .resource = "Trellisor*Capitalisation",
     .names = &M::kCapitalizationNames,
     .analyzer =
         [](const M& r, std::string& out) {
           // Set-Lower-Case is true only for kLowerCase; kAsDefined or any other code gives false.
           line(out, "Set-Lower-Case", analyzerBoolText(r.Capitalization == M::kLowerCase));
         }},
    {.key = "CCompilerDriver",
     .kind = kB,
     .field = &M::CCompilerDriver,
     .defaultText = "False",
     .resource = "Trellisor*CCompilerDriver",
     .command = "Set-C-Compiler-Driver"},
    {.key = "CompileAndLink",
     .kind = kB,
     .field = &M::CompileAndLink,
     .defaultText = "True",
     .resource = "Trellisor*CompileAndLink",
     .command = "Set-Compile-Link"},
    {.key = "GenerateASN1Coder",
     .kind = kB,
     .field = &M::GenerateASN1Coder,
     .defaultText = "False",
     .resource = "Trellisor*GenerateASN1Coder",
     .command = "Set-ASN-Coder"},
    {.key = "GenerateCode",
     .kind = kB,
     .field = &M::GenerateCode,
     .defaultText = "True",
     .resource = "Trellisor*GenerateCode"},
    {.key = "GenerateEnvFunctions",
     .kind = kB,
     .field = &M::GenerateEnvFunctions,
     .defaultText = "False",
     .resource = "Trellisor*GenerateEnvFunctions",
     .command = "Set-Env-Function"},
    {.key = "GenerateEnvHeader",
     .kind = kB,
     .field = &M::GenerateEnvHeader,
     .defaultText = "False",
     .resource = "Trellisor*GenerateEnvHeader",
     .command = "Set-Env-Header"},
    {.key = "GeneratePrefixedNames",
     .kind = kB,
     .field = &M::GeneratePrefixedNames,
     .defaultText = "False",
     .resource = "Trellisor*GeneratePrefixedNames",
     .analyzer =
         [](const M& r, std::string& out) {
           if (r.GeneratePrefixedNames) out.append(kPrefixedNameLines);
         }},
    {.key = "GenerateSDLCoder",
     .kind = kB,
     .field = &M::GenerateSDLCoder,
     .defaultText = "False",
     .resource = "Trellisor*GenerateSDLCoder",
     .command = "Set-SDL-Coder"},
    {.key = "GenerateSignalNumbers",
     .kind = kB,
     .field = &M::GenerateSignalNumbers,
     .defaultText = "False",
     .resource = "Trellisor*GenerateSignalNumbers",
     .command = "Set-Signal-Number"},
    {.key = "Kernel",
     .kind = kT,
     .field = &M::Kernel,
     .defaultText = "VXEADEBCOM",
     .resource = "Trellisor*Kernel",
     .analyzer =
         [](const M& r, std::string& out) {
           // The Kernel row writes the single Set-Kernel command for both kernel fields:
           // StandardKernel picks Kernel or UserKernel. An empty choice writes nothing, so
           // StandardKernel false with an empty UserKernel omits the command even when Kernel is
           // VXEADEBCOM.
           const std::string& kernel = r.StandardKernel ? r.Kernel : r.UserKernel;
           if (!kernel.empty()) line(out, "Set-Kernel", kernel);
         }},
    {.key = "MakefileMode",
     .kind = kE,
     .field = &M::MakefileMode,
     .defaultText = "Generate",
     .resource = "Trellisor*MakefileMode",
     .names = &M::kMakefileModeNames,
     .analyzer =
         [](const M& r, std::string& out) {
           // Set-Make is true for both Generate and TemplateGenerate; only UserDefined turns it
           // off.
           line(out, "Set-Make", analyzerBoolText(r.MakefileMode != M::kUserDefined));
         }},
    {.key = "PrefixType",
     .kind = kE,
     .field = &M::PrefixType,
     .defaultText = "Full",
     .resource = "Trellisor*PrefixType",
     .names = &M::kPrefixTypeNames,
     .analyzer =
         [](const M& r, std::string& out) {
           line(out, "Set-Prefix", kPrefixCommands.name(r.PrefixType));
         }},
    {.key = "Separation",
     .kind = kE,
     .field = &M::Separation,
     .defaultText = "No",
     .resource = "Trellisor*Separation",
     .names = &M::kSeparationNames,
     .analyzer =
         [](const M& r, std::string& out) {
           // The file key is Separation but the Analyzer command is Set-Modularity; the older
           // reader in OldAnalyzerCommands fills this field from Set-Code-Generation instead.
           line(out, "Set-Modularity", kSeparationCommands.name(r.Separation));
         }},
    {.key = "StandardKernel",
     .kind = kB,
     .field = &M::StandardKernel,
     .defaultText = "True",
     .resource = "Trellisor*StandardKernel"},
    {.key = "TargetLanguage",
     .kind = kE,
     .field = &M::TargetLanguage,
     .defaultText = "Cvorn",
     .resource = "Trellisor*TargetLanguage",
     .names = &M::kTargetLanguageNames},
    {.key = "UserKernel", .kind = kT, .field = &M::UserKernel, .resource = "Trellisor*UserKernel"},
    {.key = "FileNamePrefix",
     .kind = kT,
     .field = &M::FileNamePrefix,
     .resource = "Trellisor*FileNamePrefix",
     .command = "Set-File-Prefix"},
    {.key = "UserMakefile",
     .kind = OptionKind::kQuotedText,
     .field = &M::UserMakefile,
     .resource = "Trellisor*UserMakefile",
     .command = "Make-File",
     .when = [](const M& r) { return r.MakefileMode == M::kUserDefined; }},
    {.key = "UserTemplate",
     .kind = OptionKind::kQuotedText,
     .field = &M::UserTemplate,
     .resource = "Trellisor*UserTemplate",
     .command = "Make-Template-File",
     .when = [](const M& r) { return r.MakefileMode == M::kTemplateGenerate; }},
    {.key = "XCodeGenerator",
     .kind = kT,
     .field = &M::XCodeGenerator,
     .defaultText = "X",
     .resource = "Trellisor*XCodeGenerator"},
    {.key = "AddToc",
     .kind = kB,
     .field = &M::AddToc,
     .defaultText = "False",
     .resource = "Trellisor*Plex*AddToc"},
    {.key = "RenumberLabels",
     .kind = kB,
     .field = &M::RenumberLabels,
     .defaultText = "False",
     .resource = "Trellisor*Plex*RenumberLabels"},
    {.key = "MergePackages",
     .kind = kB,
     .field = &M::MergePackages,
     .defaultText = "False",
     .resource = "Trellisor*Plex*MergePackages"},
    {.key = "RegeneratePackage",
     .kind = kB,
     .field = &M::RegeneratePackage,
     .defaultText = "True",
     .resource = "Trellisor*PackageGenerator*Regenerate"},
    {.key = "MakeArchive",
     .kind = kB,
     .field = &M::MakeArchive,
     .defaultText = "False",
     .resource = "Trellisor*Plex*MakeArchive"},
    {.key = "VXEATTCNLINK",
     .kind = OptionKind::kQuotedText,
     .field = &M::VXEATTCNLINK,
     .rule = WriteRule::kWhenSet},
    {.key = "VXETTCNLINK",
     .kind = OptionKind::kQuotedText,
     .field = &M::VXETTCNLINK,
     .rule = WriteRule::kWhenSet},
};

// Retired keys: ReadOption accepts them and returns true without storing anything or warning.
constexpr std::string_view kIgnoredKeys[] = {"GenerateOldSDLOperatorCode", "ASN1CoderName",
                                             "SDLCoderName", "EnablePartitioning", "MakeTool"};

}  // namespace

// These bind the lists above to the MakeDefs statics that the rows reach through .names.
const OptionEnum MakeDefs::kTargetLanguageNames{kTargetLanguageList, kCvorn};
const OptionEnum MakeDefs::kPrefixTypeNames{kPrefixTypeList, kPrefixNo};
const OptionEnum MakeDefs::kSeparationNames{kSeparationList, kSeparationNo};
const OptionEnum MakeDefs::kCapitalizationNames{kCapitalizationList, kAsDefined};
const OptionEnum MakeDefs::kMakefileModeNames{kMakefileModeList, kGenerate};

std::span<const Row> MakeOptions::rows() { return kRows; }

// Assigning a NoDefaults-constructed object first resets every field to its member initializer,
// including the never-stored GenerateMakefile (true) and CPlusPlus (false). Building it with the
// default constructor instead would call SetDefaults again without end. setRowDefaults then
// applies the table's defaultText values.
void MakeOptions::SetDefaults() {
  *this = MakeOptions(NoDefaults{});
  setRowDefaults(*this, rows());
}

void MakeOptions::Write(std::string& out, bool toSystemFile) const {
  out.clear();
  // The system file gets only the row lines; Set-C-Plus-Plus and the closing command belong to the
  // Analyzer form alone.
  if (toSystemFile) return writeRowsToFile(*this, rows(), out);
  writeRowsToAnalyzer(*this, rows(), out);
  // CPlusPlus has no row, so its command is written here, after the rows and before the closing
  // command that ends the output.
  line(out, "Set-C-Plus-Plus", analyzerBoolText(CPlusPlus));
  writeLastCommand(out);
}

void MakeOptions::writeLastCommand(std::string& out) const {
  // With code generation, makefile generation and compile-and-link all off, only Analyze is
  // written and no generate command follows.
  if (!GenerateCode && !GenerateMakefile && !CompileAndLink) {
    out.append("Analyze\n");
    return;
  }
  // Otherwise a generate command always follows. For example, GenerateCode false, CompileAndLink
  // true and TargetLanguage 101 give "Set-Source Off" and then "Generate-Taldris-C".
  if (!GenerateCode) line(out, "Set-Source", "Off");
  // The code becomes a zero-based index into kGenerateCommands, whose order must follow the codes
  // 100 to 105. kCzarnet (103) gives index 3, Generate-Zarnet-C, and a code outside the range
  // falls back to index 0, Generate-Vorn-C.
  int index = TargetLanguage >= kCvorn && TargetLanguage <= kX ? TargetLanguage - kCvorn : 0;
  out.append(kGenerateCommands[index]).append("\n");
}

bool MakeOptions::ReadOption(std::string_view key, std::string_view value,
                             KWOutputStream* warnings) {
  // readRow stores a known key before the Czarnet check looks at the new value. The swap happens
  // only while Kernel still holds VXEADEBCOM, and it uses CPlusPlus as it stands when the line is
  // read. A Kernel line read after TargetLanguage overwrites the swapped value.
  if (readRow(*this, rows(), key, value, warnings)) {
    // A Czarnet target cannot run on the default simulation kernel.
    if (key == "TargetLanguage" && TargetLanguage == kCzarnet && Kernel == "VXEADEBCOM")
      Kernel = CPlusPlus ? "czarnet/czarnet_appl_gcc_cpp" : "czarnet/czarnet_appl_gcc";
    return true;
  }
  for (std::string_view ignored : kIgnoredKeys)
    if (key == ignored) return true;
  // An unknown key returns false and, when a stream is given, is reported through
  // reportOptionProblem with its own text rather than message 2563.
  if (warnings)
    reportOptionProblem(warnings, "Warning: Unknown option " + std::string(key) + " ignored");
  return false;
}

void MakeOptions::LoadPreferences() { loadRowPreferences(*this, rows()); }

bool MakeOptions::Compare(const MakeOptions& other, KWOutputStream& out) const {
  return compareRows(*this, other, rows(), out);
}

}  // namespace krv
