// The options of header import ("[H2SDLOPTIONS]") and C++ import ("[CPP2SDLOPTIONS]"), each
// also rendered as one Analyzer command line.
#pragma once

#include <span>
#include <string>

#include "options/TableOptions.h"

namespace krv {

class H2SDLOptions final : public TableOptions<H2SDLOptions> {
 public:
  H2SDLOptions() { SetDefaults(); }
  explicit H2SDLOptions(NoDefaults) {}

  void Write(std::string& out, bool toSystemFile) const override;
  std::string_view sectionName() const override { return "[H2SDLOPTIONS]"; }
  bool operator==(const H2SDLOptions&) const = default;
  static std::span<const OptionRow<H2SDLOptions>> rows();

  // Defaults are in the table of rows().
  bool AllWarnings{};
  std::string Preprocessor;
  std::string PreprocessorOptions;
  bool TranslateEnum{};
  bool UseFullPath{};
  bool UsePreprocessorOptions{};
};

class CPP2SDLOptionsStruct final : public TableOptions<CPP2SDLOptionsStruct> {
 public:
  CPP2SDLOptionsStruct() { SetDefaults(); }
  explicit CPP2SDLOptionsStruct(NoDefaults) {}

  void Write(std::string& out, bool toSystemFile) const override;
  std::string_view sectionName() const override { return "[CPP2SDLOPTIONS]"; }
  bool operator==(const CPP2SDLOptionsStruct&) const = default;
  static std::span<const OptionRow<CPP2SDLOptionsStruct>> rows();

  // Defaults are in the table of rows().
  bool InputLanguageC{};
  bool InputLanguageCpp{};
  bool InputLanguageMicrosoft{};
  bool InputLanguageGNU{};
  bool RTTI{};
  bool RecognizeSDLsorts{};
  bool ObjectSlicing{};
  std::string Preprocessor;
  bool UsePreprocessorOptions{};
  std::string PreprocessorOptions;
  std::string PtrPrefix;
  std::string KeywordPrefix;
  std::string ArrPrefix;
  std::string IncompletePrefix;
  std::string TplPrefix;
  std::string UscoreSuffix;
  bool NoAbsolutePath{};
  bool GenerateCPPTypes{};
  bool OptimizeClassPointers{};
};

}  // namespace krv
