/*
 * Describes every print option field in row tables and runs the PrintOptions and PrintInfo
 * operations through the shared row helpers. kSectionRows holds the persistent "[PRINTOPTIONS]"
 * keys with their preference resources. kJobRows holds the job text form in the order it is
 * written, with most defaults. kPreferenceRows holds fields that only preferences fill, and
 * kInfoRows holds PrintInfo's keys. Reading tries the section table before the job table. Defaults
 * and preferences walk the tables in a fixed order, so where two tables name the same field the
 * later table's step runs last.
 */
#include "options/PrintOptions.h"

namespace krv {
namespace {

using P = PrintOptions;
using Row = OptionRow<P>;
// Short names for the row kinds, so each row fits on a line or two.
constexpr OptionKind kB = OptionKind::kBool;
constexpr OptionKind kI = OptionKind::kInt;
constexpr OptionKind kQ = OptionKind::kQuotedText;
// Upper bound for page numbers, page counts and line counts; the lower bound is a row's minimum,
// which rows leave unset except where they name one.
constexpr int kMaxPage = 100000;
constexpr int kMaxLength = 10000;  // millimetres

// ScaleMode codes with the names they are written and read as. There is one name per code, so a
// value written by WriteJob reads back as the same code.
constexpr EnumName kScaleModeList[] = {
    {P::kFitPage, "FitPage"}, {P::kFitWidth, "FitWidth"}, {P::kPercent, "Percent"}};
// Orientation codes by name; the header's kOrientationNames wraps this list with kPortrait as its
// default.
constexpr EnumName kOrientationList[] = {{P::kPortrait, "Portrait"}, {P::kLandscape, "Landscape"}};

// The "Print*Landscape" preference holds a boolean rather than an orientation name, so the
// Orientation row loads it through this function instead of by name.
void loadLandscape(P& r, std::string_view text) {
  // Read only when parsePreferenceBool reports success; on failure Orientation keeps the value it
  // already had.
  bool landscape = false;
  if (parsePreferenceBool(text, &landscape))
    r.Orientation = landscape ? P::kLandscape : P::kPortrait;
}

// The persistent choices. Fields that the job rows also hold take their defaults there.
const Row kSectionRows[] = {
    {.key = "BackwardReferences",
     .kind = kB,
     .field = &P::BackwardReferences,
     .resource = "Print*BackwardReferences"},
    {.key = "DestinationFormat",
     .kind = kI,
     .field = &P::DestinationFormat,
     .resource = "Print*DestinationFormat",
     .maximum = 1000},
    {.key = "FirstPageNo", .kind = kI, .field = &P::FirstPageNo, .maximum = kMaxPage},
    {.key = "FooterFile", .kind = kQ, .field = &P::FooterFile, .resource = "Print*FooterFile"},
    {.key = "ForwardReferences",
     .kind = kB,
     .field = &P::ForwardReferences,
     .resource = "Print*ForwardReferences"},
    {.key = "FrameMakerCommand",
     .kind = kQ,
     .field = &P::FrameMakerCommand,
     .resource = "Print*FrameMakerCommand"},
    {.key = "HeaderFile", .kind = kQ, .field = &P::HeaderFile, .resource = "Print*HeaderFile"},
    {.key = "MarginLeft",
     .kind = kI,
     .field = &P::MarginLeft,
     .defaultText = "10",
     .resource = "Print*MarginLeft",
     .maximum = kMaxLength},
    {.key = "MarginLower",
     .kind = kI,
     .field = &P::MarginLower,
     .defaultText = "10",
     .resource = "Print*MarginLower",
     .maximum = kMaxLength},
    {.key = "MarginRight",
     .kind = kI,
     .field = &P::MarginRight,
     .defaultText = "10",
     .resource = "Print*MarginRight",
     .maximum = kMaxLength},
    {.key = "MarginUpper",
     .kind = kI,
     .field = &P::MarginUpper,
     .defaultText = "10",
     .resource = "Print*MarginUpper",
     .maximum = kMaxLength},
    {.key = "PaperFormat",
     .kind = kQ,
     .field = &P::PaperFormat,
     .defaultText = "A4",
     .resource = "Print*PaperFormat"},
    {.key = "WordImageFormat",
     .kind = kQ,
     .field = &P::WordImageFormat,
     .resource = "Print*Word*ImageFormat"},
    {.key = "WordUserDefinedWidth",
     .kind = kI,
     .field = &P::WordUserDefinedWidth,
     .resource = "Print*Word*UserDefinedWidth",
     .maximum = kMaxLength},
    {.key = "WordUserDefinedHeight",
     .kind = kI,
     .field = &P::WordUserDefinedHeight,
     .resource = "Print*Word*UserDefinedHeight",
     .maximum = kMaxLength},
    {.key = "PageMarkers", .kind = kB, .field = &P::PageMarkers, .resource = "Print*PageMarkers"},
    {.key = "BlackAndWhite",
     .kind = kB,
     .field = &P::BlackAndWhite,
     .resource = "Print*BlackAndWhite"},
    {.key = "PrintChapter",
     .kind = kB,
     .field = &P::PrintChapter,
     .resource = "Print*PrintChapter",
     .compareName = "PrintChapters"},
    {.key = "PrintCollapsed",
     .kind = kB,
     .field = &P::PrintCollapsed,
     .resource = "Print*PrintCollapsed"},
    {.key = "PrinterCommand", .kind = kQ, .field = &P::Execute, .resource = "Print*PrinterCommand"},
    {.key = "PrinterFile", .kind = kQ, .field = &P::OutputFile, .resource = "Print*PrinterFile"},
    {.key = "PrintFrom", .kind = kI, .field = &P::PrintFrom, .maximum = kMaxPage},
    {.key = "PrintTo", .kind = kI, .field = &P::PrintTo, .maximum = kMaxPage},
    {.key = "PrintToFile", .kind = kB, .field = &P::PrintToFile, .resource = "Print*PrintToFile"},
    {.key = "OnlyChaptersInTOC",
     .kind = kB,
     .field = &P::OnlyChaptersInTOC,
     .defaultText = "False",
     .resource = "Print*OnlyChaptersInTOC"},
    {.key = "TableOfContents",
     .kind = kB,
     .field = &P::TableOfContents,
     .resource = "Print*TableOfContents"},
    {.key = "TrellisorView",
     .kind = kB,
     .field = &P::TrellisorView,
     .defaultText = "False",
     .resource = "Print*TrellisorView"},
};

// The job text form, in write order.
const Row kJobRows[] = {
    {.key = "TableOfContents", .kind = kB, .field = &P::TableOfContents, .defaultText = "False"},
    {.key = "HeaderFile", .kind = kQ, .field = &P::HeaderFile},
    {.key = "HeaderFileOn", .kind = kB, .field = &P::HeaderFileOn, .defaultText = "False"},
    {.key = "FooterFile", .kind = kQ, .field = &P::FooterFile},
    {.key = "FooterFileOn", .kind = kB, .field = &P::FooterFileOn, .defaultText = "False"},
    {.key = "DateType",
     .kind = kQ,
     .field = &P::DateType,
     .defaultText = "ISO",
     .resource = "Print*DateType"},
    {.key = "PageMarkers", .kind = kB, .field = &P::PageMarkers, .defaultText = "False"},
    {.key = "FirstPage", .kind = kB, .field = &P::FirstPage, .defaultText = "False"},
    {.key = "FirstPageNo",
     .kind = kI,
     .field = &P::FirstPageNo,
     .defaultText = "1",
     .maximum = kMaxPage},
    {.key = "PrintFromTo", .kind = kB, .field = &P::PrintFromTo, .defaultText = "False"},
    {.key = "PrintFrom",
     .kind = kI,
     .field = &P::PrintFrom,
     .defaultText = "1",
     .maximum = kMaxPage},
    {.key = "PrintTo", .kind = kI, .field = &P::PrintTo, .defaultText = "1", .maximum = kMaxPage},
    {.key = "BlackAndWhite", .kind = kB, .field = &P::BlackAndWhite, .defaultText = "False"},
    {.key = "PrintChapter", .kind = kB, .field = &P::PrintChapter, .defaultText = "True"},
    {.key = "PrintChapters", .kind = kB, .field = &P::PrintChapters, .defaultText = "False"},
    {.key = "PrintCollapsed", .kind = kB, .field = &P::PrintCollapsed, .defaultText = "False"},
    {.key = "ForwardReferences",
     .kind = kB,
     .field = &P::ForwardReferences,
     .defaultText = "False"},
    {.key = "BackwardReferences",
     .kind = kB,
     .field = &P::BackwardReferences,
     .defaultText = "False"},
    {.key = "PrintToFile", .kind = kB, .field = &P::PrintToFile, .defaultText = "False"},
    {.key = "DestinationFormat",
     .kind = kI,
     .field = &P::DestinationFormat,
     .defaultText = "0",
     .maximum = 1000},
    {.key = "FrameMakerCommand",
     .kind = kQ,
     .field = &P::FrameMakerCommand,
     .defaultText = "imaker"},
    {.key = "OutputFile", .kind = kQ, .field = &P::OutputFile},
    {.key = "Execute", .kind = kQ, .field = &P::Execute, .defaultText = "lpr -h -r"},
    {.key = "IsOriginator", .kind = kB, .field = &P::IsOriginator, .defaultText = "False"},
    {.key = "TempFile", .kind = kQ, .field = &P::TempFile},
    {.key = "SubFile", .kind = kQ, .field = &P::SubFile},
    {.key = "TextFile", .kind = kQ, .field = &P::TextFile},
    {.key = "TreeLevel", .kind = kI, .field = &P::TreeLevel, .defaultText = "0", .maximum = 1000},
    {.key = "ScaleMode",
     .kind = OptionKind::kEnum,
     .field = &P::ScaleMode,
     .defaultText = "Percent",
     .names = &P::kScaleModeNames,
     .strict = true},
    {.key = "ScalePercent",
     .kind = kI,
     .field = &P::ScalePercent,
     .defaultText = "100",
     .resource = "Print*Scale",
     .minimum = 1,
     .maximum = 800,
     .strict = true},
    {.key = "Orientation",
     .kind = OptionKind::kEnum,
     .field = &P::Orientation,
     .defaultText = "Portrait",
     .resource = "Print*Landscape",
     .names = &P::kOrientationNames,
     .strict = true,
     .loadPreference = loadLandscape},
    {.key = "SetupOptions",
     .kind = kI,
     .field = &P::SetupOptions,
     .defaultText = "0",
     .maximum = 255,
     .strict = true},
    {.key = "GeneratedPage", .kind = kB, .field = &P::GeneratedPage, .defaultText = "False"},
    {.key = "FontFamily",
     .kind = kQ,
     .field = &P::FontFamily,
     .defaultText = "Times",
     .resource = "KRV*PrintFontFamily"},
    {.key = "HeaderTextHeight",
     .kind = kI,
     .field = &P::HeaderTextHeight,
     .defaultText = "10",
     .resource = "Print*HeaderTextHeight",
     .minimum = 1,
     .maximum = 72},
    {.key = "MinimumLineWidth",
     .kind = kI,
     .field = &P::MinimumLineWidth,
     .defaultText = "1",
     .resource = "Print*MinimumLineWidth",
     .maximum = 100},
    {.key = "MaximumChapterLevel",
     .kind = kI,
     .field = &P::MaximumChapterLevel,
     .defaultText = "0",
     .maximum = 100},
    {.key = "DocumentId", .kind = kQ, .field = &P::DocumentId},
    {.key = "ChapterName", .kind = kQ, .field = &P::ChapterName},
    {.key = "ChapterNumber", .kind = kQ, .field = &P::ChapterNumber},
    {.key = "PagesAfterToc",
     .kind = kI,
     .field = &P::PagesAfterToc,
     .defaultText = "0",
     .maximum = kMaxPage},
    {.key = "RomanNumber", .kind = kB, .field = &P::RomanNumber, .defaultText = "False"},
    {.key = "FirstMaxYLines",
     .kind = kI,
     .field = &P::FirstMaxYLines,
     .defaultText = "0",
     .maximum = kMaxPage},
    {.key = "TOCHeaderLines",
     .kind = kI,
     .field = &P::TOCHeaderLines,
     .defaultText = "0",
     .maximum = 1000},
    {.key = "FrameMarginUpper",
     .kind = kI,
     .field = &P::FrameMarginUpper,
     .defaultText = "10",
     .resource = "Print*Frame*MarginUpper",
     .maximum = kMaxLength},
    {.key = "FrameMarginLower",
     .kind = kI,
     .field = &P::FrameMarginLower,
     .defaultText = "10",
     .resource = "Print*Frame*MarginLower",
     .maximum = kMaxLength},
    {.key = "FrameMarginLeft",
     .kind = kI,
     .field = &P::FrameMarginLeft,
     .defaultText = "10",
     .resource = "Print*Frame*MarginLeft",
     .maximum = kMaxLength},
    {.key = "FrameMarginRight",
     .kind = kI,
     .field = &P::FrameMarginRight,
     .defaultText = "10",
     .resource = "Print*Frame*MarginRight",
     .maximum = kMaxLength},
    {.key = "FramePaperFormat",
     .kind = kQ,
     .field = &P::FramePaperFormat,
     .defaultText = "A4",
     .resource = "Print*Frame*PaperFormat"},
    {.key = "FrameUserPaperWidth",
     .kind = kI,
     .field = &P::FrameUserPaperWidth,
     .defaultText = "210",
     .resource = "Print*Frame*UserDefinedWidth",
     .maximum = kMaxLength},
    {.key = "FrameUserPaperHeight",
     .kind = kI,
     .field = &P::FrameUserPaperHeight,
     .defaultText = "297",
     .resource = "Print*Frame*UserDefinedHeight",
     .maximum = kMaxLength},
    {.key = "WordImageFormat", .kind = kQ, .field = &P::WordImageFormat, .defaultText = "PNG"},
    {.key = "WordUserDefinedWidth",
     .kind = kI,
     .field = &P::WordUserDefinedWidth,
     .defaultText = "150",
     .maximum = kMaxLength},
    {.key = "WordUserDefinedHeight",
     .kind = kI,
     .field = &P::WordUserDefinedHeight,
     .defaultText = "200",
     .maximum = kMaxLength},
};

// Rows without a key: they are never written, read from text or compared, only loaded by
// LoadPreferences. SetDefaults never applies this table, so these fields keep the in-class initial
// values that the NoDefaults construction gives them (UserPaperWidth 210, TextHeight 10).
// PostScriptEncoding is plain text rather than quoted text.
const Row kPreferenceRows[] = {
    {.kind = kI,
     .field = &P::UserPaperWidth,
     .resource = "Print*UserDefinedWidth",
     .maximum = kMaxLength},
    {.kind = kI,
     .field = &P::UserPaperHeight,
     .resource = "Print*UserDefinedHeight",
     .maximum = kMaxLength},
    {.kind = kI,
     .field = &P::TextHeight,
     .resource = "Print*TextHeight",
     .minimum = 1,
     .maximum = 72},
    {.kind = kB, .field = &P::RemoveTempFiles, .resource = "Print*RemoveTempFiles"},
    {.kind = kB, .field = &P::ToCShowPages, .resource = "Print*ToCShowPages"},
    {.kind = kI,
     .field = &P::InstanceHeadHeight,
     .resource = "MSCE*InstanceHeadHeight",
     .maximum = kMaxLength},
    {.kind = OptionKind::kText,
     .field = &P::PostScriptEncoding,
     .resource = "Print*PostScriptEncoding"},
};

using I = PrintInfo;
// Every PrintInfo field has a key here, so PrintInfo writes and reads its whole record through
// this one table.
const OptionRow<I> kInfoRows[] = {
    {.key = "ExpandedTexts", .kind = kB, .field = &I::ExpandedTexts, .defaultText = "False"},
    {.key = "TextLines",
     .kind = kI,
     .field = &I::TextLines,
     .defaultText = "0",
     .maximum = kMaxPage},
    {.key = "DiagramFile", .kind = kQ, .field = &I::DiagramFile},
    {.key = "DiagramName", .kind = kQ, .field = &I::DiagramName},
    {.key = "DiagramType",
     .kind = kI,
     .field = &I::DiagramType,
     .defaultText = "0",
     .maximum = kMaxPage},
    {.key = "PageName", .kind = kQ, .field = &I::PageName},
};

// Silent when warnings is null, even though reportOptionProblem would fall back to the option
// error stream. A caller passing null therefore gets only the false return.
void reportUnknownPrintKey(KWOutputStream* warnings, std::string_view key) {
  if (warnings) reportOptionProblem(warnings, "Option \"" + std::string(key) + "\" not found");
}

}  // namespace

// A name missing from a list reads as the default code: kPercent for ScaleMode, kPortrait for
// Orientation.
const OptionEnum PrintOptions::kScaleModeNames{kScaleModeList, kPercent};
const OptionEnum PrintOptions::kOrientationNames{kOrientationList, kPortrait};

// The tables are reached only through these accessors, which let the row helpers and other code
// walk them without seeing this file's internals.
std::span<const Row> PrintOptions::sectionRows() { return kSectionRows; }
std::span<const Row> PrintOptions::jobRows() { return kJobRows; }
std::span<const Row> PrintOptions::preferenceRows() { return kPreferenceRows; }

// The NoDefaults copy clears every table field to zero or empty, while the preference-only fields
// keep their in-class values. The section defaults are applied first and the job defaults second.
// The job rows therefore finish fields that both tables hold, such as TableOfContents, whose
// default "False" sits only in its job row.
void PrintOptions::SetDefaults() {
  *this = PrintOptions(NoDefaults{});
  setRowDefaults(*this, sectionRows());
  setRowDefaults(*this, jobRows());
}

// out is cleared first, so a false toSystemFile yields an empty string. Only the section table is
// written, so job-only fields such as TempFile or IsOriginator never reach the system file.
void PrintOptions::Write(std::string& out, bool toSystemFile) const {
  out.clear();
  if (toSystemFile) writeRowsToFile(*this, sectionRows(), out);
}

// Writes every job row in table order, whatever their values, so the receiving tool can rebuild
// the whole job from this text alone.
void PrintOptions::WriteJob(std::string& out) const {
  out.clear();
  writeAllRows(*this, jobRows(), out);
}

// Both key spellings land in the same field. "PrinterCommand" (section) and "Execute" (job) both
// set Execute, and "PrinterFile" and "OutputFile" both set OutputFile. Keys found in both tables,
// such as FooterFile, are taken by the section row.
bool PrintOptions::ReadOption(std::string_view key, std::string_view value,
                              KWOutputStream* warnings) {
  if (readRow(*this, sectionRows(), key, value, warnings) ||
      readRow(*this, jobRows(), key, value, warnings))
    return true;
  // Reached only when neither table knows the key; the caller learns of it through the false
  // result.
  reportUnknownPrintKey(warnings, key);
  return false;
}

// Section, job, then preference rows. Job rows with resources, such as DateType, ScalePercent,
// FontFamily, the frame margins and Orientation through loadLandscape, are loaded here as well as
// the section's.
void PrintOptions::LoadPreferences() {
  loadRowPreferences(*this, sectionRows());
  loadRowPreferences(*this, jobRows());
  loadRowPreferences(*this, preferenceRows());
}

// Compares the section rows only, so differences in job-only fields such as TempFile or
// ChapterName are never reported.
bool PrintOptions::Compare(const PrintOptions& other, KWOutputStream& out) const {
  return compareRows(*this, other, sectionRows(), out);
}

std::span<const OptionRow<I>> PrintInfo::rows() { return kInfoRows; }

// Same reset-then-apply pattern as PrintOptions::SetDefaults, with a single table.
void PrintInfo::SetDefaults() {
  *this = PrintInfo(NoDefaults{});
  setRowDefaults(*this, rows());
}

// With toSystemFile every row is written, including empty strings; without it out stays empty.
void PrintInfo::Write(std::string& out, bool toSystemFile) const {
  out.clear();
  if (toSystemFile) writeAllRows(*this, rows(), out);
}

// Unknown keys are reported through the same silent-on-null helper as PrintOptions.
bool PrintInfo::ReadOption(std::string_view key, std::string_view value, KWOutputStream* warnings) {
  if (readRow(*this, rows(), key, value, warnings)) return true;
  reportUnknownPrintKey(warnings, key);
  return false;
}

}  // namespace krv
