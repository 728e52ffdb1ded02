// The registry rows of the Print family. Lengths are whole millimetres unless stated.
#include "app/Preferences.h"

namespace krv {
namespace {

// Each row is key, type, default text, description number, description, minimum, maximum and step.
// Defaults are text, and nothing checks them against the limits. getPreferenceInt enforces minimum
// and maximum only on kInteger rows where one of them is non-zero, so the bool, choice and command
// rows with 0, 0 carry none. For example, a file line "Print*Scale: 900" is stored as is, and
// getPreferenceInt then rejects 900 as above 800. Keys match exactly and with case, asterisks
// included. A row with the same key as one from a family loaded earlier replaces it, since
// resetToDefaults loads shared, Trellisor, Print, then the other families.
constexpr PreferenceRow kPrint[] = {
    {"Print*MarginUpper", PrefType::kInteger, "10", 0, {}, 0, 10000, 1},
    {"Print*MarginLower", PrefType::kInteger, "10", 0, {}, 0, 10000, 1},
    {"Print*MarginLeft", PrefType::kInteger, "10", 0, {}, 0, 10000, 1},
    {"Print*MarginRight", PrefType::kInteger, "10", 0, {}, 0, 10000, 1},
    {"Print*PageMarkers", PrefType::kBool, "off", 0, {}, 0, 0, 0},
    {"Print*PrinterCommand", PrefType::kCommand, "lpr -h -r", 0, {}, 0, 0, 0},
    {"Print*PaperFormat", PrefType::kChoice, "A4", 0, {}, 0, 0, 0},
    {"Print*UserDefinedWidth", PrefType::kInteger, "210", 0, {}, 10, 10000, 1},
    {"Print*UserDefinedHeight", PrefType::kInteger, "297", 0, {}, 10, 10000, 1},
    {"Print*Scale", PrefType::kInteger, "100", 0, "Scale in percent", 1, 800, 1},
    {"Print*Landscape", PrefType::kBool, "off", 0, {}, 0, 0, 0},
    {"Print*HeaderFile", PrefType::kCommand, "", 0, {}, 0, 0, 0},
    {"Print*FooterFile", PrefType::kCommand, "", 0, {}, 0, 0, 0},
    {"Print*DateType", PrefType::kChoice, "ISO", 0, {}, 0, 0, 0},
    {"Print*HeaderTextHeight", PrefType::kInteger, "10", 0, "Text height in points", 1, 72, 1},
    {"Print*TextHeight", PrefType::kInteger, "10", 0, "Text height in points", 1, 72, 1},
    {"Print*RemoveTempFiles", PrefType::kBool, "on", 0, {}, 0, 0, 0},
    {"Print*ToCShowPages", PrefType::kBool, "on", 0, {}, 0, 0, 0},
    {"Print*OnlyChaptersInTOC", PrefType::kBool, "off", 0, {}, 0, 0, 0},
    {"Print*TableOfContents", PrefType::kBool, "off", 0, {}, 0, 0, 0},
    {"Print*TrellisorView", PrefType::kBool, "off", 0, {}, 0, 0, 0},
    {"Print*BlackAndWhite", PrefType::kBool, "off", 0, {}, 0, 0, 0},
    {"Print*PrintCollapsed", PrefType::kBool, "off", 0, {}, 0, 0, 0},
    {"Print*ForwardReferences", PrefType::kBool, "off", 0, {}, 0, 0, 0},
    {"Print*BackwardReferences", PrefType::kBool, "off", 0, {}, 0, 0, 0},
    {"Print*PrintChapter", PrefType::kBool, "on", 0, {}, 0, 0, 0},
    {"Print*DestinationFormat", PrefType::kInteger, "0", 0, "Output format code", 0, 11, 1},
    {"Print*FrameMakerCommand", PrefType::kCommand, "imaker", 0, {}, 0, 0, 0},
    {"Print*MinimumLineWidth", PrefType::kInteger, "1", 0, "Tenths of a millimetre", 0, 100, 1},
    {"Print*PostScriptEncoding", PrefType::kChoice, "ISOLatin1", 0, {}, 0, 0, 0},
    {"Print*Frame*PaperFormat", PrefType::kChoice, "A4", 0, {}, 0, 0, 0},
    {"Print*Frame*UserDefinedWidth", PrefType::kInteger, "210", 0, {}, 10, 10000, 1},
    {"Print*Frame*UserDefinedHeight", PrefType::kInteger, "297", 0, {}, 10, 10000, 1},
    {"Print*Frame*MarginUpper", PrefType::kInteger, "10", 0, {}, 0, 10000, 1},
    {"Print*Frame*MarginLower", PrefType::kInteger, "10", 0, {}, 0, 10000, 1},
    {"Print*Frame*MarginLeft", PrefType::kInteger, "10", 0, {}, 0, 10000, 1},
    {"Print*Frame*MarginRight", PrefType::kInteger, "10", 0, {}, 0, 10000, 1},
    {"Print*Poster", PrefType::kBool, "off", 0, {}, 0, 0, 0},
    {"Print*TextIndentation1", PrefType::kInteger, "5", 0, {}, 0, 100, 1},
    {"Print*TextIndentation2", PrefType::kInteger, "10", 0, {}, 0, 100, 1},
    {"Print*TextIndentation3", PrefType::kInteger, "15", 0, {}, 0, 100, 1},
    {"Print*PrinterFile", PrefType::kCommand, "", 0, {}, 0, 0, 0},
    {"Print*PrintToFile", PrefType::kBool, "off", 0, {}, 0, 0, 0},
    {"Print*Word*ImageFormat", PrefType::kChoice, "PNG", 0, {}, 0, 0, 0},
    {"Print*Word*UserDefinedWidth", PrefType::kInteger, "150", 0, {}, 10, 10000, 1},
    {"Print*Word*UserDefinedHeight", PrefType::kInteger, "200", 0, {}, 10, 10000, 1},
};

}  // namespace

// The span takes its length from the array, so adding a row needs no count elsewhere. The rows are
// static constants, so the row pointers that Preferences keeps in each value stay valid for the
// whole run. An empty default such as the header file's is returned as "" by preferenceText, not
// replaced by its fallback.
std::span<const PreferenceRow> printPreferenceRows() { return kPrint; }

}  // namespace krv
