/*
 * Describes every analysis option as a row of a table (its system file key, kind, field, default
 * text, preference resource and Analyzer command) and lets the shared row helpers default, read,
 * write, load and compare the record from that table. A row with an analyzer function writes its
 * own Analyzer lines in place of a single command. asPreference and loadPreference map the coder
 * buffer setting to and from its preference text. Keys that have no row are handled directly in
 * ReadOption.
 */
#include "options/AnalyzeOptions.h"

namespace krv {
namespace {

using A = AnalyzeOptions;
using Row = OptionRow<A>;
constexpr OptionKind kB = OptionKind::kBool;
constexpr OptionKind kQ = OptionKind::kQuotedText;

// The text for each coder buffer kind; kCoderBufferNames is built from this list and is used both
// for the Analyzer command and for the preference text.
constexpr EnumName kCoderBufferNameList[] = {{A::kOctetString, "Octet-String"},
                                             {A::kCoderBuf, "Coder-Buf"},
                                             {A::kCustomCoderBuf, "Custom-Coder-Buf"}};

// The value is appended as given, so callers quote file names themselves with QuoteIfNeeded.
void line(std::string& out, std::string_view command, std::string_view value) {
  out.append(command).append(" ").append(value).append("\n");
}

// A slash is added only when one is missing, e.g. "out" and "casesensitive.key" give
// "out/casesensitive.key"; an empty directory leaves the name bare.
std::string targetFile(const A& r, std::string_view name) {
  std::string dir = r.TargetDirectory;
  if (!dir.empty() && dir.back() != '/') dir.push_back('/');
  return dir.append(name);
}

// SDLKeywordFile and SetPredefinedXRef have no preference; they are written whenever they are
// on, so that a saved system keeps them.
const Row kRows[] = {
    {.key = "CaseSensitiveSDL",
     .kind = kB,
     .field = &A::CaseSensitiveSDL,
     .defaultText = "False",
     .resource = "KRV*CaseSensitive",
     .command = "Set-Case-Sensitive"},
    {.key = "AllowImplicitTypeConv",
     .kind = kB,
     .field = &A::AllowImplicitTypeConv,
     .defaultText = "False",
     .resource = "Trellisor*AllowImplicitTypeConv",
     .command = "Set-Implicit-Type-Conversion"},
    {.key = "ASN1KeywordFile",
     .kind = kB,
     .field = &A::ASN1KeywordFile,
     .defaultText = "False",
     .resource = "Trellisor*ASN1KeywordFile"},
    {.key = "ASN1KeywordFileName",
     .kind = kQ,
     .field = &A::ASN1KeywordFileName,
     .resource = "Trellisor*ASN1KeywordFileName",
     .command = "ASN1-Keyword-File",
     .when = [](const A& r) { return r.ASN1KeywordFile; }},
    {.key = "ASN1Parameter",
     .kind = kB,
     .field = &A::ASN1Parameter,
     .defaultText = "False",
     .resource = "Trellisor*ASN1Parameter"},
    {.key = "CoderBufferInSDL",
     .kind = OptionKind::kEnum,
     .field = &A::CoderBufferInSDL,
     .defaultText = "Octet-String",
     .resource = "Trellisor*CoderBufferInSDL",
     .names = &A::kCoderBufferNames,
     .analyzer =
         [](const A& r, std::string& out) {
           // With the ASN.1 parameter off, the Analyzer is told "None" whatever kind is stored.
           line(out, "Coder-Buffer-In-SDL",
                r.ASN1Parameter ? A::kCoderBufferNames.name(r.CoderBufferInSDL) : "None");
         },
     // The preference says "None" for no ASN.1 parameter; a kind chosen while the parameter is
     // off still differs from it, so that it is kept.
     .asPreference =
         [](const A& r) {
           // Only the default kind collapses to "None": with the parameter off and
           // Custom-Coder-Buf chosen, the preference says "Custom-Coder-Buf", which loadPreference
           // then reads back with the parameter on.
           bool none = !r.ASN1Parameter && r.CoderBufferInSDL == A::kOctetString;
           return std::string(none ? "None" : A::kCoderBufferNames.name(r.CoderBufferInSDL));
         },
     .loadPreference =
         [](A& r, std::string_view text) {
           // Any text other than "None" turns the parameter on and looks up its kind; "None" turns
           // it off and resets the kind to Octet-String.
           r.ASN1Parameter = trimOptionText(text) != "None";
           r.CoderBufferInSDL =
               r.ASN1Parameter ? A::kCoderBufferNames.code(trimOptionText(text)) : A::kOctetString;
         }},
    {.key = "EchoAnalyzerCommands",
     .kind = kB,
     .field = &A::EchoAnalyzerCommands,
     .defaultText = "False",
     .resource = "Trellisor*EchoAnalyzerCommands"},
    {.key = "ErrorLimit",
     .kind = OptionKind::kInt,
     .field = &A::ErrorLimit,
     .defaultText = "30",
     .resource = "Trellisor*ErrorLimit",
     .command = "Set-Error-Limit",
     .minimum = 0,
     .maximum = 1000},
    {.key = "ExpandPR",
     .kind = kB,
     .field = &A::ExpandPR,
     .defaultText = "False",
     .resource = "Trellisor*ExpandPR",
     .command = "Set-Expand-Include"},
    {.key = "ExpressionLimit",
     .kind = OptionKind::kInt,
     .field = &A::ExpressionLimit,
     .defaultText = "0",
     .resource = "Trellisor*ExpressionLimit",
     .command = "Set-Expression-Limit",
     .minimum = 0,
     .maximum = 100},
    {.key = "Filter",
     .kind = kB,
     .field = &A::Filter,
     .defaultText = "False",
     .resource = "Trellisor*Filter"},
    {.key = "FilterCommand",
     .kind = kQ,
     .field = &A::FilterCommand,
     .resource = "Trellisor*FilterCommand",
     .command = "Filter",
     .when = [](const A& r) { return r.Filter; }},
    {.kind = kQ, .field = &A::GRPRFile, .command = "GR-PR-File"},
    {.key = "IncludeOptionalFields",
     .kind = kB,
     .field = &A::IncludeOptionalFields,
     .defaultText = "False",
     .resource = "Trellisor*IncludeOptionalFields",
     .command = "Set-Optional-Make"},
    {.key = "InstanceFile",
     .kind = kB,
     .field = &A::InstanceFile,
     .defaultText = "False",
     .resource = "Trellisor*InstanceFile",
     .analyzer =
         [](const A& r, std::string& out) {
           // Set-Instance is always written; the file line follows only when instances are on and
           // a name is set.
           line(out, "Set-Instance", analyzerBoolText(r.InstanceFile));
           if (r.InstanceFile && !r.InstanceFileName.empty())
             line(out, "Instance-File", QuoteIfNeeded(r.InstanceFileName));
         }},
    {.key = "IgnoreHidden",
     .kind = kB,
     .field = &A::IgnoreHidden,
     .defaultText = "True",
     .resource = "Trellisor*IgnoreHidden",
     .command = "Set-Ignore-Hidden"},
    {.key = "IncludeKrvRef",
     .kind = kB,
     .field = &A::IncludeKrvRef,
     .defaultText = "True",
     .resource = "Trellisor*IncludeKrvRef",
     .command = "Set-Krv-Ref",
     .compareName = "IncludeKrvReferences"},
    {.key = "MacroExpansion",
     .kind = kB,
     .field = &A::MacroExpansion,
     .defaultText = "False",
     .resource = "Trellisor*MacroExpansion",
     .analyzer =
         [](const A& r, std::string& out) {
           // Both lines are written even when macro expansion is off, and the file line even when
           // MacroPRFile is empty.
           line(out, "Set-Macro", analyzerBoolText(r.MacroExpansion));
           line(out, "Macro-PR-File", QuoteIfNeeded(r.MacroPRFile));
         }},
    {.key = "OptionalParamControl",
     .kind = kB,
     .field = &A::OptionalParamControl,
     .defaultText = "True",
     .resource = "Trellisor*OptionalParamControl",
     .command = "Set-Warn-Optional-Parameter"},
    {.key = "OutputControl",
     .kind = kB,
     .field = &A::OutputControl,
     .defaultText = "True",
     .resource = "Trellisor*OutputControl",
     .command = "Set-Warn-Output"},
    {.key = "ReferenceControl",
     .kind = kB,
     .field = &A::ReferenceControl,
     .defaultText = "True",
     .resource = "Trellisor*ReferenceControl",
     .command = "Set-References"},
    {.key = "MissingElseControl",
     .kind = kB,
     .field = &A::MissingElseControl,
     .defaultText = "True",
     .resource = "Trellisor*MissingElseControl",
     .command = "Set-Warn-Else-Answer"},
    {.key = "MissingAnswerValuesControl",
     .kind = kB,
     .field = &A::MissingAnswerValuesControl,
     .defaultText = "True",
     .resource = "Trellisor*MissingAnswerValuesControl",
     .command = "Set-Warn-Match-Answer"},
    {.key = "ParameterMismatchControl",
     .kind = kB,
     .field = &A::ParameterMismatchControl,
     .defaultText = "False",
     .resource = "Trellisor*ParameterMismatchControl",
     .command = "Set-Warn-Parameter-Mismatch"},
    {.key = "ExternalTypeFreeControl",
     .kind = kB,
     .field = &A::ExternalTypeFreeControl,
     .defaultText = "True",
     .resource = "Trellisor*ExternalTypeFreeControl",
     .command = "Set-External-Type-Free-Function"},
    {.key = "SemanticControl",
     .kind = kB,
     .field = &A::SemanticControl,
     .defaultText = "True",
     .resource = "Trellisor*SemanticControl",
     .command = "Set-Semantic"},
    {.key = "SynonymFileName",
     .kind = kQ,
     .field = &A::SynonymFileName,
     .resource = "Trellisor*SynonymFileName",
     .analyzer =
         [](const A& r, std::string& out) {
           // An empty synonym file name writes no synonym lines at all, rather than an explicit
           // off.
           if (r.SynonymFileName.empty()) return;
           line(out, "Set-Synonym", "On");
           line(out, "Synonym-File", QuoteIfNeeded(r.SynonymFileName));
         }},
    {.key = "SyntaxControl",
     .kind = kB,
     .field = &A::SyntaxControl,
     .defaultText = "True",
     .resource = "Trellisor*SyntaxControl",
     .command = "Set-Syntax"},
    {.key = "TerminateAnalyzer",
     .kind = kB,
     .field = &A::TerminateAnalyzer,
     .defaultText = "False",
     .resource = "Trellisor*TerminateAnalyzer"},
    {.key = "TrailingParamControl",
     .kind = kB,
     .field = &A::TrailingParamControl,
     .defaultText = "True",
     .resource = "Trellisor*TrailingParamControl",
     .command = "Set-Warn-Parameter-Count"},
    {.key = "UpperCase",
     .kind = kB,
     .field = &A::UpperCase,
     .defaultText = "False",
     .resource = "Trellisor*UpperCase",
     .command = "Set-Upcase-Keyword-Pretty"},
    {.key = "UsageControl",
     .kind = kB,
     .field = &A::UsageControl,
     .defaultText = "True",
     .resource = "Trellisor*UsageControl",
     .command = "Set-Warn-Usage"},
    {.key = "XRef",
     .kind = kB,
     .field = &A::XRef,
     .defaultText = "True",
     .resource = "Trellisor*XRef",
     .analyzer =
         [](const A& r, std::string& out) {
           line(out, "Set-XRef", analyzerBoolText(r.XRef));
           // With the predefined cross reference on, the fixed file in the target directory
           // replaces XRefFile, and it is named even when XRef itself is off.
           std::string file = r.SetPredefinedXRef ? targetFile(r, "casesensitive.xrf") : r.XRefFile;
           if ((r.XRef || r.SetPredefinedXRef) && !file.empty())
             line(out, "XRef-File", QuoteIfNeeded(file));
         }},
    {.key = "SDLKeywordFile",
     .kind = kB,
     .field = &A::SDLKeywordFile,
     .defaultText = "False",
     .rule = WriteRule::kWhenSet,
     .analyzer =
         [](const A& r, std::string& out) {
           // The keyword file is always the fixed one in the target directory; the record stores
           // no name for it.
           if (r.SDLKeywordFile)
             line(out, "SDL-Keyword-File", QuoteIfNeeded(targetFile(r, "casesensitive.key")));
         }},
    {.key = "SetPredefinedXRef",
     .kind = kB,
     .field = &A::SetPredefinedXRef,
     .defaultText = "False",
     .command = "Set-Predefined-XRef",
     .rule = WriteRule::kWhenSet},
    {.key = "IgnoreWarnings",
     .kind = kB,
     .field = &A::IgnoreWarnings,
     .defaultText = "False",
     .rule = WriteRule::kAllPreferencesOrSet,
     .compareName = "Ignore warnings"},
    {.key = "IgnoreWarningsLog",
     .kind = kQ,
     .field = &A::IgnoreWarningsLog,
     .rule = WriteRule::kAllPreferencesOrSet,
     .compareName = "Ignore warnings log"},
    {.kind = kB,
     .field = &A::IgnoreWarningsDefault,
     .defaultText = "False",
     .compareName = "Ignore warnings default"},
    {.kind = kQ,
     .field = &A::IgnoreWarningsLogDefault,
     .compareName = "Ignore warnings log default"},
};

}  // namespace

const OptionEnum AnalyzeOptions::kCoderBufferNames{kCoderBufferNameList, kOctetString};

std::span<const Row> AnalyzeOptions::rows() { return kRows; }

// Assigning a fresh NoDefaults record first drops every earlier value, including fields without a
// row; the rows' default texts are then applied on top.
void AnalyzeOptions::SetDefaults() {
  *this = AnalyzeOptions(NoDefaults{});
  setRowDefaults(*this, rows());
}

void AnalyzeOptions::Write(std::string& out, bool toSystemFile) const {
  out.clear();
  // out is cleared first, so a caller that gathers several records writes each into its own string
  // and appends it, as the section handler does.
  if (toSystemFile) return writeRowsToFile(*this, rows(), out);
  writeRowsToAnalyzer(*this, rows(), out);
  // Set-Full always comes last and is on when either flag is set, e.g. FullAnalysis off with
  // StructureChanged on still asks for a full analysis.
  line(out, "Set-Full", analyzerBoolText(FullAnalysis || StructureChanged));
}

bool AnalyzeOptions::ReadOption(std::string_view key, std::string_view value,
                                KWOutputStream* warnings) {
  // Reading IgnoreWarnings or IgnoreWarningsLog also sets its default twin, so both hold the value
  // read from the file; the twins have no key of their own.
  if (readRow(*this, rows(), key, value, warnings)) {
    if (key == "IgnoreWarnings") IgnoreWarningsDefault = IgnoreWarnings;
    if (key == "IgnoreWarningsLog") IgnoreWarningsLogDefault = IgnoreWarningsLog;
    return true;
  }
  // Keys with no row are read here into their fields; ImplicitTypeConvControl fills the same field
  // as the AllowImplicitTypeConv row.
  if (key == "MacroPRFile") {
    MacroPRFile = std::string(value);
  } else if (key == "ImplicitTypeConvControl") {
    AllowImplicitTypeConv = ParseOptionBool(key, value, warnings);
  } else if (key == "Complexity") {
    Complexity = ParseOptionBool(key, value, warnings);
  } else if (key == "PrettyGR") {
    PrettyGR = ParseOptionBool(key, value, warnings);
  } else if (key == "PrettyPR") {
    PrettyPR = ParseOptionBool(key, value, warnings);
  } else if (key == "H2SDLOptions") {
    OldH2SDLOptions = std::string(value);
  } else if (key == "H2SDLOptionsActive") {
    OldH2SDLOptionsActive = ParseOptionBool(key, value, warnings);
  } else if (key != "SystemInstance") {
    reportUnknownOption(warnings, key);
    return false;
  }
  return true;
}

void AnalyzeOptions::LoadPreferences() {
  loadRowPreferences(*this, rows());
  // Filter and ASN1KeywordFile are then derived from whether their command or file name is set,
  // overriding whatever the rows loaded for them, e.g. an empty FilterCommand turns Filter off.
  Filter = !FilterCommand.empty();
  ASN1KeywordFile = !ASN1KeywordFileName.empty();
}

// Only fields that have a row are compared; MacroPRFile, Complexity, PrettyGR and PrettyPR have
// none.
bool AnalyzeOptions::Compare(const AnalyzeOptions& other, KWOutputStream& out) const {
  return compareRows(*this, other, rows(), out);
}

}  // namespace krv
