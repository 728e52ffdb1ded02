/*
 * Holds the row tables that tie each key of the header-import and C++-import sections to its
 * field, kind, default text and preference resource. Each record is rendered either as system-file
 * lines through writeRowsToFile or as one Analyzer command line built by hand from the fields. The
 * tables are handed out through rows(). The command-line form reads the fields directly and not
 * the tables.
 */
#include "options/ImportOptions.h"

namespace krv {
namespace {

using H = H2SDLOptions;
using C = CPP2SDLOptionsStruct;
// Short names for the three row kinds keep each table entry compact; kQ marks the preprocessor
// entries, whose values may hold blanks.
constexpr OptionKind kB = OptionKind::kBool;
constexpr OptionKind kQ = OptionKind::kQuotedText;
constexpr OptionKind kT = OptionKind::kText;

// Rows of H2SDLOptions. Preprocessor and PreprocessorOptions are the only rows here that give no
// defaultText.
const OptionRow<H> kH2SDLRows[] = {
    {.key = "AllWarnings",
     .kind = kB,
     .field = &H::AllWarnings,
     .defaultText = "False",
     .resource = "Trellisor*H2SDLAllWarnings"},
    {.key = "Preprocessor",
     .kind = kQ,
     .field = &H::Preprocessor,
     .resource = "Trellisor*H2SDLPreprocessor"},
    {.key = "PreprocessorOptions",
     .kind = kQ,
     .field = &H::PreprocessorOptions,
     .resource = "Trellisor*H2SDLOptions"},
    {.key = "TranslateEnum",
     .kind = kB,
     .field = &H::TranslateEnum,
     .defaultText = "True",
     .resource = "Trellisor*H2SDLTranslateEnum"},
    {.key = "UseFullPath",
     .kind = kB,
     .field = &H::UseFullPath,
     .defaultText = "True",
     .resource = "Trellisor*H2SDLFullPath"},
    {.key = "UsePreprocessorOptions",
     .kind = kB,
     .field = &H::UsePreprocessorOptions,
     .defaultText = "False",
     .resource = "Trellisor*H2SDLUseOptions"},
};

// Rows of CPP2SDLOptionsStruct. The prefix and suffix defaults here are the texts that end up
// inside the -prefix and -suffix arguments of Write unless changed. Only Preprocessor and
// PreprocessorOptions lack a defaultText.
const OptionRow<C> kCPP2SDLRows[] = {
    {.key = "InputLanguageC",
     .kind = kB,
     .field = &C::InputLanguageC,
     .defaultText = "False",
     .resource = "Trellisor*CPP2SDLInputLanguageC"},
    {.key = "InputLanguageCpp",
     .kind = kB,
     .field = &C::InputLanguageCpp,
     .defaultText = "True",
     .resource = "Trellisor*CPP2SDLInputLanguageCpp"},
    {.key = "InputLanguageMicrosoft",
     .kind = kB,
     .field = &C::InputLanguageMicrosoft,
     .defaultText = "False",
     .resource = "Trellisor*CPP2SDLInputLanguageMicrosoft"},
    {.key = "InputLanguageGNU",
     .kind = kB,
     .field = &C::InputLanguageGNU,
     .defaultText = "False",
     .resource = "Trellisor*CPP2SDLInputLanguageGNU"},
    {.key = "RTTI",
     .kind = kB,
     .field = &C::RTTI,
     .defaultText = "False",
     .resource = "Trellisor*CPP2SDLRTTI"},
    {.key = "RecognizeSDLsorts",
     .kind = kB,
     .field = &C::RecognizeSDLsorts,
     .defaultText = "False",
     .resource = "Trellisor*CPP2SDLRecognizeSDLsorts"},
    {.key = "ObjectSlicing",
     .kind = kB,
     .field = &C::ObjectSlicing,
     .defaultText = "False",
     .resource = "Trellisor*CPP2SDLObjectSlicing"},
    {.key = "Preprocessor",
     .kind = kQ,
     .field = &C::Preprocessor,
     .resource = "Trellisor*CPP2SDLPreprocessor"},
    {.key = "UsePreprocessorOptions",
     .kind = kB,
     .field = &C::UsePreprocessorOptions,
     .defaultText = "False",
     .resource = "Trellisor*CPP2SDLUseOptions"},
    {.key = "PreprocessorOptions",
     .kind = kQ,
     .field = &C::PreprocessorOptions,
     .resource = "Trellisor*CPP2SDLOptions"},
    {.key = "PtrPrefix",
     .kind = kT,
     .field = &C::PtrPrefix,
     .defaultText = "ptr_",
     .resource = "Trellisor*CPP2SDLptrPrefix"},
    {.key = "KeywordPrefix",
     .kind = kT,
     .field = &C::KeywordPrefix,
     .defaultText = "keyword_",
     .resource = "Trellisor*CPP2SDLkeywordPrefix"},
    {.key = "ArrPrefix",
     .kind = kT,
     .field = &C::ArrPrefix,
     .defaultText = "arr_",
     .resource = "Trellisor*CPP2SDLarrPrefix"},
    {.key = "IncompletePrefix",
     .kind = kT,
     .field = &C::IncompletePrefix,
     .defaultText = "incomplete_",
     .resource = "Trellisor*CPP2SDLincompletePrefix"},
    {.key = "TplPrefix",
     .kind = kT,
     .field = &C::TplPrefix,
     .defaultText = "tpl_",
     .resource = "Trellisor*CPP2SDLtplPrefix"},
    {.key = "UscoreSuffix",
     .kind = kT,
     .field = &C::UscoreSuffix,
     .defaultText = "uscore",
     .resource = "Trellisor*CPP2SDLuscoreSuffix"},
    {.key = "NoAbsolutePath",
     .kind = kB,
     .field = &C::NoAbsolutePath,
     .defaultText = "False",
     .resource = "Trellisor*CPP2SDLNoAbsolutePath"},
    {.key = "GenerateCPPTypes",
     .kind = kB,
     .field = &C::GenerateCPPTypes,
     .defaultText = "False",
     .resource = "Trellisor*CPP2SDLgenerateCPPTypes"},
    {.key = "OptimizeClassPointers",
     .kind = kB,
     .field = &C::OptimizeClassPointers,
     .defaultText = "False",
     .resource = "Trellisor*CPP2SDLOptimizeClassPointers"},
};

}  // namespace

// rows() returns a span over the static array, so callers see every entry in declaration order
// without a copy.
std::span<const OptionRow<H>> H2SDLOptions::rows() { return kH2SDLRows; }
std::span<const OptionRow<C>> CPP2SDLOptionsStruct::rows() { return kCPP2SDLRows; }

// A preprocessor or its options may hold blanks, so each is quoted and followed by a blank
// like the switches, keeping the pieces of the line apart.
void H2SDLOptions::Write(std::string& out, bool toSystemFile) const {
  // Clearing first makes both forms replace, rather than append to, what out held.
  out.clear();
  // The system-file form comes wholly from the row table; none of the command switches below are
  // used for it.
  if (toSystemFile) return writeRowsToFile(*this, rows(), out);
  out = "H2SDL-Options ";
  // With the table defaults and an empty Preprocessor the result is just "H2SDL-Options \n". There
  // is no -C or -O, and -l, -e and -w appear only when their flag leaves its default.
  if (!Preprocessor.empty()) out += "-C " + QuoteIfNeeded(Preprocessor) + " ";
  // -O depends only on UsePreprocessorOptions, so it is written even when PreprocessorOptions is
  // empty, and a non-empty PreprocessorOptions alone never adds it.
  if (UsePreprocessorOptions) out += "-O " + QuoteIfNeeded(PreprocessorOptions) + " ";
  if (!UseFullPath) out += "-l ";
  if (!TranslateEnum) out += "-e ";
  if (AllWarnings) out += "-w ";
  // Every switch carries its own trailing blank, so the line ends in a blank before the newline.
  out += "\n";
}

void CPP2SDLOptionsStruct::Write(std::string& out, bool toSystemFile) const {
  out.clear();
  if (toSystemFile) return writeRowsToFile(*this, rows(), out);
  out = "CPP2SDL-Options ";
  if (InputLanguageC) out += "-c ";
  // The dialect list always starts with ANSI. For example, InputLanguageMicrosoft and
  // InputLanguageGNU both set give -dialects "ANSI MSVC GCC", and neither set gives -dialects
  // "ANSI".
  out += "-dialects \"ANSI";
  if (InputLanguageMicrosoft) out += " MSVC";
  if (InputLanguageGNU) out += " GCC";
  out += "\" ";
  if (RTTI) out += "-rtti ";
  if (RecognizeSDLsorts) out += "-sdlsorts ";
  if (ObjectSlicing) out += "-slicing ";
  if (!Preprocessor.empty()) out += "-C " + QuoteIfNeeded(Preprocessor) + " ";
  if (UsePreprocessorOptions) out += "-O " + QuoteIfNeeded(PreprocessorOptions) + " ";
  // The five prefixes go unescaped inside one quoted argument; with the table defaults this yields
  // -prefix "ptr=ptr_ keyword=keyword_ arr=arr_ incomplete=incomplete_ tpl=tpl_".
  out += "-prefix \"ptr=" + PtrPrefix + " keyword=" + KeywordPrefix + " arr=" + ArrPrefix +
         " incomplete=" + IncompletePrefix + " tpl=" + TplPrefix + "\" ";
  // The suffix argument is always written as well, by default as -suffix "uscore=uscore".
  out += "-suffix \"uscore=" + UscoreSuffix + "\" ";
  if (NoAbsolutePath) out += "-noabsolutepath ";
  if (GenerateCPPTypes) out += "-generatecpptypes ";
  if (OptimizeClassPointers) out += "-optclasspointers ";
  out += "\n";
}

}  // namespace krv
