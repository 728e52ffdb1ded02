/*
 * Reads command text in the older Analyzer format, one command per line, into an AnalyzeOptions
 * and a MakeOptions record. The first word of each line picks the command, the second is its
 * value, and any later words are dropped. apply handles one command. readOldAnalyzerCommands asks
 * the caller whether to go on when a command is unknown, and it stops at the first refusal,
 * keeping the fields that earlier lines set.
 */
#include "options/OldAnalyzerCommands.h"

#include <array>

#include "app/StringCatalog.h"
#include "options/OptionValues.h"

namespace krv {
namespace {

struct BoolCommand {
  std::string_view command;
  bool AnalyzeOptions::*field;
};

// The array size must equal the entry count; each command sets its flag to true only for the exact
// value "On".
constexpr std::array<BoolCommand, 8> kBoolCommands = {{
    {"Set-Syntax", &AnalyzeOptions::SyntaxControl},
    {"Set-Macro", &AnalyzeOptions::MacroExpansion},
    {"Set-Semantic", &AnalyzeOptions::SemanticControl},
    {"Set-References", &AnalyzeOptions::ReferenceControl},
    {"Set-Warn-Else-Answer", &AnalyzeOptions::MissingElseControl},
    {"Set-Warn-Match-Answer", &AnalyzeOptions::MissingAnswerValuesControl},
    {"Set-Warn-Parameter-Mismatch", &AnalyzeOptions::ParameterMismatchControl},
    {"Set-External-Type-Free-Function", &AnalyzeOptions::ExternalTypeFreeControl},
}};

// Read, and of no consequence for the records.
constexpr std::array<std::string_view, 20> kIgnored = {
    "Set-Dynamic",
    "Set-Mode",
    "Set-Object",
    "Set-Separate",
    "Set-Output",
    "Set-Unparse",
    "Set-Graph-Unparse",
    "Set-Sort-Value",
    "Set-State-Location",
    "Set-NextState-Location",
    "Set-State-NextState",
    "Set-Stimuli-NextState",
    "Set-System-Instance",
    "Set-Reachability",
    "Set-Stimuli-OutPut",
    "Set-Signal-Handling",
    "Set-DRef",
    "Set-XRef",
    "Set-All-System-Instances",
    "Set-Source",
};

// Returns the next word bounded by blanks, tabs or carriage returns and moves s past it. For
// example, "  Set-Kernel  k1\r" gives "Set-Kernel" and leaves "  k1\r". An empty or all-blank s
// gives an empty word and empties s.
std::string_view nextWord(std::string_view* s) {
  size_t start = s->find_first_not_of(" \t\r");
  if (start == std::string_view::npos) {
    *s = {};
    return {};
  }
  s->remove_prefix(start);
  size_t end = s->find_first_of(" \t\r");
  std::string_view w = s->substr(0, end);
  s->remove_prefix(end == std::string_view::npos ? s->size() : end);
  return w;
}

// One command; false when it is not known.
bool apply(std::string_view command, std::string_view value, AnalyzeOptions& a, MakeOptions& m) {
  // The comparison is case-sensitive: "on", "ON" or a missing value all count as off.
  const bool on = value == "On";
  for (const BoolCommand& b : kBoolCommands) {
    if (b.command != command) continue;
    a.*b.field = on;
    return true;
  }
  // Set-Source, which MakeOptions writes itself, is among the commands that are accepted and
  // dropped.
  for (std::string_view ignored : kIgnored)
    if (ignored == command) return true;
  // The limit is parsed within 1 to 1000, with its messages discarded.
  if (command == "Set-Error-Limit") {
    a.ErrorLimit = ParseOptionInt(command, value, 1, 1000, discardStream());
  } else if (command == "Set-Prefix") {
    // An unrecognised value leaves PrefixType as it was.
    m.PrefixType = value == "Full"      ? MakeDefs::kPrefixFull
                   : value == "No"      ? MakeDefs::kPrefixNo
                   : value == "Entity"  ? MakeDefs::kEntityClass
                   : value == "Special" ? MakeDefs::kSpecial
                                        : m.PrefixType;
  } else if (command == "Set-Env-Header") {
    m.GenerateEnvHeader = on;
  } else if (command == "Set-Lower-Case") {
    m.Capitalization = on ? MakeDefs::kLowerCase : MakeDefs::kAsDefined;
  } else if (command == "Set-Code-Generation") {
    // Unlike Set-Prefix, any value other than Full or User, an empty one included, resets
    // Separation to No.
    m.Separation = value == "Full"   ? MakeDefs::kSeparationFull
                   : value == "User" ? MakeDefs::kSeparationUserDefined
                                     : MakeDefs::kSeparationNo;
  } else if (command == "Set-Make") {
    m.MakefileMode = on ? MakeDefs::kGenerate : MakeDefs::kUserDefined;
  } else if (command == "Set-Kernel") {
    // Only the second word of the line is kept, so a kernel name with blanks is cut at the first
    // blank.
    m.Kernel = std::string(value);
  } else if (command == "Set-Compile-Link") {
    m.CompileAndLink = on;
  } else {
    return false;
  }
  return true;
}

}  // namespace

bool readOldAnalyzerCommands(std::string_view text, AnalyzeOptions& analyze, MakeOptions& make,
                             const UnknownCommandQuestion& ask) {
  while (!text.empty()) {
    // A last line with no newline is read too; nl + 1 skips the newline itself.
    size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    std::string_view command = nextWord(&line);
    // Blank lines are skipped.
    if (command.empty()) continue;
    std::string_view value = nextWord(&line);
    if (apply(command, value, analyze, make)) continue;
    std::string why =
        formatMessage(2377, "Unknown KRV2 analyzer command %1, ignored.", {std::string(command)});
    // With no question or a refusal, reading stops and returns false; commands already applied
    // stay in the records.
    if (!ask || !ask(why)) return false;
  }
  return true;
}

}  // namespace krv
