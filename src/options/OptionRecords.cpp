/*
 * Holds the row tables that describe each smaller option record field by field: its key, kind,
 * default text, preference resource and, where needed, write rule, limits or custom format and
 * parse functions. Each record's static rows() hands its table out as a span. The generic table
 * functions of OptionTable.h, such as readRow, setRowDefaults, writeRowsToFile and compareRows,
 * walk that span, so a field becomes known to them by having a row here. No row here carries an
 * Analyzer command, so writeRowsToAnalyzer writes no lines for these records. IndexOptions alone
 * overrides ReadOption, to warn about keys its table lacks.
 */
#include "options/OptionRecords.h"

#include <charconv>

namespace krv {
namespace {

// Short names keep the rows readable. A row that leaves out .kind is kBool, the default of
// OptionRow.
constexpr OptionKind kB = OptionKind::kBool;
constexpr OptionKind kT = OptionKind::kText;
constexpr OptionKind kQ = OptionKind::kQuotedText;
constexpr OptionKind kI = OptionKind::kInt;

using SM = StateMatrixOptions;
// No row here sets a rule, so each is written only when its value differs from the present
// preference at its resource, or when all preferences are on. Filter has no default text, so
// setRowDefaults sets it to empty text. Its compareNoCase makes compareRows treat two filters that
// differ only in letter case as equal.
const OptionRow<SM> kStateMatrixRows[] = {
    {.key = "Filter",
     .kind = kT,
     .field = &SM::Filter,
     .resource = "TE*StateMatrixFilter",
     .compareNoCase = true},
    {.key = "ShowSelected",
     .kind = kB,
     .field = &SM::ShowSelected,
     .defaultText = "True",
     .resource = "TE*StateMatrixShowSelected"},
    {.key = "SortSignals",
     .kind = kB,
     .field = &SM::SortSignals,
     .defaultText = "True",
     .resource = "TE*StateMatrixSortSignals"},
    {.key = "SortStates",
     .kind = kB,
     .field = &SM::SortStates,
     .defaultText = "True",
     .resource = "TE*StateMatrixSortStates"},
    {.key = "Calls",
     .kind = kB,
     .field = &SM::Calls,
     .defaultText = "False",
     .resource = "TE*StateMatrixCalls"},
    {.key = "Nextstates",
     .kind = kB,
     .field = &SM::Nextstates,
     .defaultText = "True",
     .resource = "TE*StateMatrixNextstates"},
    {.key = "Outputs",
     .kind = kB,
     .field = &SM::Outputs,
     .defaultText = "False",
     .resource = "TE*StateMatrixOutputs"},
    {.key = "PageNumbers",
     .kind = kB,
     .field = &SM::PageNumbers,
     .defaultText = "True",
     .resource = "TE*StateMatrixPageNumbers"},
};

using IX = IndexOptions;
// With kAlways, writesToFile keeps every index key in the file, even when its value matches its
// preference.
constexpr WriteRule kAlways = WriteRule::kAlways;
// The three filter rows and IndexAppearance have no default text, so setting defaults leaves them
// empty.
const OptionRow<IX> kIndexRows[] = {
    {.key = "ShowSelectedTypes",
     .kind = kB,
     .field = &IX::ShowSelectedTypes,
     .defaultText = "True",
     .resource = "Index*ShowSelectedTypes",
     .rule = kAlways},
    {.key = "ShowSelectedUses",
     .kind = kB,
     .field = &IX::ShowSelectedUses,
     .defaultText = "True",
     .resource = "Index*ShowSelectedUses",
     .rule = kAlways},
    {.key = "ShowSelectedDiagrams",
     .kind = kB,
     .field = &IX::ShowSelectedDiagrams,
     .defaultText = "True",
     .resource = "Index*ShowSelectedDiagrams",
     .rule = kAlways},
    {.key = "FilterTypes",
     .kind = kT,
     .field = &IX::FilterTypes,
     .resource = "Index*FilterTypes",
     .rule = kAlways},
    {.key = "FilterUses",
     .kind = kT,
     .field = &IX::FilterUses,
     .resource = "Index*FilterUses",
     .rule = kAlways},
    {.key = "FilterDiagrams",
     .kind = kT,
     .field = &IX::FilterDiagrams,
     .resource = "Index*FilterDiagrams",
     .rule = kAlways},
    {.key = "NameFirst",
     .kind = kB,
     .field = &IX::NameFirst,
     .defaultText = "True",
     .resource = "Index*NameFirst",
     .rule = kAlways},
    {.key = "IndexAppearance",
     .kind = kT,
     .field = &IX::IndexAppearance,
     .resource = "Index*IndexAppearance",
     .rule = kAlways},
};

using GP = GeneratePackageOptions;
// Directory and DuplicateFile are kQuotedText, so fileValue always passes them through
// QuoteIfNeeded. The other texts are written bare unless a leading quote, edge white space or a
// line break would change them on reading.
const OptionRow<GP> kPackageRows[] = {
    {.key = "SignalPackageName",
     .kind = kT,
     .field = &GP::SignalPackageName,
     .resource = "Trellisor*PackageGenerator*SignalPackageName"},
    {.key = "DataTypePackageName",
     .kind = kT,
     .field = &GP::DataTypePackageName,
     .resource = "Trellisor*PackageGenerator*DataTypePackageName"},
    {.key = "Directory",
     .kind = kQ,
     .field = &GP::Directory,
     .resource = "Trellisor*PackageGenerator*Directory"},
    {.key = "SystemName",
     .kind = kT,
     .field = &GP::SystemName,
     .resource = "Trellisor*PackageGenerator*SystemName"},
    {.key = "DuplicateFile",
     .kind = kQ,
     .field = &GP::DuplicateFile,
     .resource = "Trellisor*PackageGenerator*DuplicateFile"},
    {.key = "UseDirectory",
     .kind = kB,
     .field = &GP::UseDirectory,
     .defaultText = "False",
     .resource = "Trellisor*PackageGenerator*UseDirectory"},
    {.key = "UseDatabase",
     .kind = kB,
     .field = &GP::UseDatabase,
     .defaultText = "True",
     .resource = "Trellisor*PackageGenerator*UseDatabase"},
};

using PK = PackOptions;
// Every row but the last leaves out .kind and so is a boolean. PackExtensions is plain text that
// defaults to lst.
const OptionRow<PK> kPackRows[] = {
    {.key = "PackArchiveKrv",
     .field = &PK::PackArchiveKrv,
     .defaultText = "True",
     .resource = "Trellisor*Pack*ArchiveKrv"},
    {.key = "PackOriginalKrv",
     .field = &PK::PackOriginalKrv,
     .defaultText = "False",
     .resource = "Trellisor*Pack*OriginalKrv"},
    {.key = "PackPackages",
     .field = &PK::PackPackages,
     .defaultText = "True",
     .resource = "Trellisor*Pack*Packages"},
    {.key = "PackOtherSDL",
     .field = &PK::PackOtherSDL,
     .defaultText = "True",
     .resource = "Trellisor*Pack*OtherSDL"},
    {.key = "PackMSC",
     .field = &PK::PackMSC,
     .defaultText = "True",
     .resource = "Trellisor*Pack*MSC"},
    {.key = "PackUML",
     .field = &PK::PackUML,
     .defaultText = "True",
     .resource = "Trellisor*Pack*UML"},
    {.key = "PackChapter",
     .field = &PK::PackChapter,
     .defaultText = "True",
     .resource = "Trellisor*Pack*Chapter"},
    {.key = "PackGeneric",
     .field = &PK::PackGeneric,
     .defaultText = "False",
     .resource = "Trellisor*Pack*Generic"},
    {.key = "PackMip",
     .field = &PK::PackMip,
     .defaultText = "False",
     .resource = "Trellisor*Pack*Mip"},
    {.key = "PackBrindlex",
     .field = &PK::PackBrindlex,
     .defaultText = "False",
     .resource = "Trellisor*Pack*Brindlex"},
    {.key = "PackSimScript",
     .field = &PK::PackSimScript,
     .defaultText = "False",
     .resource = "Trellisor*Pack*SimScript"},
    {.key = "PackOtherText",
     .field = &PK::PackOtherText,
     .defaultText = "True",
     .resource = "Trellisor*Pack*OtherText"},
    {.key = "PackScu",
     .field = &PK::PackScu,
     .defaultText = "False",
     .resource = "Trellisor*Pack*Scu"},
    {.key = "PackIndex",
     .field = &PK::PackIndex,
     .defaultText = "True",
     .resource = "Trellisor*Pack*Index"},
    {.key = "PackHeader",
     .field = &PK::PackHeader,
     .defaultText = "True",
     .resource = "Trellisor*Pack*Header"},
    {.key = "PackExtensions",
     .kind = kT,
     .field = &PK::PackExtensions,
     .defaultText = "lst",
     .resource = "Trellisor*Pack*Extensions"},
};

using CH = ChapterOptions;
// Upper limit for each of the four parts of StartChapter.
constexpr int kMaxChapterNumber = 9999;

// Joins the four numbers with a dot between each pair, so {1, 2, 3, 4} gives 1.2.3.4.
// std::to_string never yields empty text, so the empty check only singles out the first number.
std::string formatStartChapter(const CH& r) {
  std::string out;
  for (int n : r.StartChapter) out += (out.empty() ? "" : ".") + std::to_string(n);
  return out;
}

// Four numbers joined by "."; a missing or bad number is reported and taken as 0.
void parseStartChapter(CH& r, std::string_view value, KWOutputStream* errors) {
  // Each pass takes the text up to the next dot and then moves past it. Once no dot remains, the
  // rest becomes empty, so every later part fails ParseOptionInt and gets 0. For example, 2.5
  // gives 2 and 5, then two reports and 0, 0. Text after the fourth part is not read, and a part
  // above 9999 is reported and set to 9999.
  for (int& n : r.StartChapter) {
    size_t dot = value.find('.');
    n = ParseOptionInt("StartChapter", value.substr(0, dot), 0, kMaxChapterNumber, errors);
    value = dot == std::string_view::npos ? std::string_view() : value.substr(dot + 1);
  }
}

const OptionRow<CH> kChapterRows[] = {
    {.key = "ChapterLevel",
     .kind = kI,
     .field = &CH::ChapterLevel,
     .defaultText = "2",
     .resource = "Trellisor*ChapterLevel",
     .minimum = 0,
     .maximum = 2},
    {.key = "StartChapter",
     .kind = OptionKind::kCustom,
     .defaultText = "1.1.1.1",
     .resource = "Trellisor*StartChapter",
     .format = formatStartChapter,
     .parse = parseStartChapter},
};

using OV = OverviewDialogOptions;
// Upper limit shared by the integer layout rows. Their lower limit is the row default of 0.
constexpr int kMaxOverviewLength = 1000;
// These fields belong to the base OverviewOptions. The casts turn their member pointers into
// pointers to members of OverviewDialogOptions, which is the type the row's field variant holds.
// Only the bool and int alternatives are used.
const OptionRow<OV> kOverviewRows[] = {
    {.key = "ExpandedDiagramsOnly",
     .field = static_cast<bool OV::*>(&OV::ExpandedDiagramsOnly),
     .defaultText = "True",
     .resource = "Overview*ExpandedDiagramsOnly"},
    {.key = "IncludeProcedures",
     .field = static_cast<bool OV::*>(&OV::IncludeProcedures),
     .defaultText = "False",
     .resource = "Overview*IncludeProcedures"},
    {.key = "IncludeStates",
     .field = static_cast<bool OV::*>(&OV::IncludeStates),
     .defaultText = "False",
     .resource = "Overview*IncludeStates"},
    {.key = "IncludeLines",
     .field = static_cast<bool OV::*>(&OV::IncludeLines),
     .defaultText = "True",
     .resource = "Overview*IncludeLines"},
    {.key = "MinimumSymbolHeight",
     .kind = kI,
     .field = static_cast<int OV::*>(&OV::MinimumSymbolHeight),
     .defaultText = "10",
     .resource = "Overview*MinimumSymbolHeight",
     .maximum = kMaxOverviewLength},
    {.key = "MinimumSymbolLength",
     .kind = kI,
     .field = static_cast<int OV::*>(&OV::MinimumSymbolLength),
     .defaultText = "20",
     .resource = "Overview*MinimumSymbolLength",
     .maximum = kMaxOverviewLength},
    {.key = "Margin",
     .kind = kI,
     .field = static_cast<int OV::*>(&OV::Margin),
     .defaultText = "10",
     .resource = "Overview*Margin",
     .maximum = kMaxOverviewLength},
    {.key = "DistanceBetweenLines",
     .kind = kI,
     .field = static_cast<int OV::*>(&OV::DistanceBetweenLines),
     .defaultText = "3",
     .resource = "Overview*DistanceBetweenLines",
     .maximum = kMaxOverviewLength},
    {.key = "DistanceBetweenSymbols",
     .kind = kI,
     .field = static_cast<int OV::*>(&OV::DistanceBetweenSymbols),
     .defaultText = "10",
     .resource = "Overview*DistanceBetweenSymbols",
     .maximum = kMaxOverviewLength},
};

}  // namespace

// Each span views a namespace-scope array that lives for the whole program, so the span stays
// valid after return.
std::span<const OptionRow<SM>> StateMatrixOptions::rows() { return kStateMatrixRows; }
std::span<const OptionRow<IX>> IndexOptions::rows() { return kIndexRows; }
std::span<const OptionRow<GP>> GeneratePackageOptions::rows() { return kPackageRows; }
std::span<const OptionRow<PK>> PackOptions::rows() { return kPackRows; }
std::span<const OptionRow<CH>> ChapterOptions::rows() { return kChapterRows; }
std::span<const OptionRow<OV>> OverviewDialogOptions::rows() { return kOverviewRows; }

bool IndexOptions::ReadOption(std::string_view key, std::string_view value,
                              KWOutputStream* warnings) {
  // On a known key, readRow has already read the value and reported any bad value to warnings
  // before it returns true.
  if (readRow(*this, rows(), key, value, warnings)) return true;
  // The warning is given only when a stream is passed. A null pointer is never handed to
  // reportOptionProblem, so it does not fall back to the global option error stream.
  if (warnings) reportOptionProblem(warnings, "Unknown option " + std::string(key) + " ignored");
  return false;
}

}  // namespace krv
