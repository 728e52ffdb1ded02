// The code generation and make options of a system ("[MAKEOPTIONS]") and their Analyzer
// commands, which end with the command that generates code or only analyses.
#pragma once

#include <span>
#include <string>

#include "options/KRVOptions.h"
#include "options/OptionTable.h"

namespace krv {

// The fixed codes of the make enumerations.
struct MakeDefs {
  enum TargetLanguageCode : int {
    kCvorn = 100,
    kCtaldris = 101,
    kCwisp = 102,
    kCzarnet = 103,
    kSDLQuellar = 104,
    kX = 105
  };
  enum PrefixTypeCode : int {
    kPrefixNo = 106,
    kEntityClass = 107,
    kPrefixFull = 108,
    kSpecial = 109
  };
  enum SeparationCode : int {
    kSeparationNo = 110,
    kSeparationUserDefined = 111,
    kSeparationFull = 112
  };
  enum CapitalizationCode : int { kLowerCase = 113, kAsDefined = 114 };
  enum MakefileModeCode : int { kGenerate = 115, kTemplateGenerate = 116, kUserDefined = 117 };

  static const OptionEnum kTargetLanguageNames;
  static const OptionEnum kPrefixTypeNames;
  static const OptionEnum kSeparationNames;
  static const OptionEnum kCapitalizationNames;
  static const OptionEnum kMakefileModeNames;

  bool operator==(const MakeDefs&) const = default;
};

class MakeOptions final : public MakeDefs, public KRVOptions {
 public:
  MakeOptions() { SetDefaults(); }
  explicit MakeOptions(NoDefaults) {}

  void SetDefaults() override;
  void Write(std::string& out, bool toSystemFile) const override;
  bool ReadOption(std::string_view key, std::string_view value, KWOutputStream* warnings) override;
  void LoadPreferences() override;
  std::string_view sectionName() const override { return "[MAKEOPTIONS]"; }
  bool Compare(const MakeOptions& other, KWOutputStream& out) const;
  bool operator==(const MakeOptions&) const = default;

  static std::span<const OptionRow<MakeOptions>> rows();

  // The Analyzer command that ends the make options: "Analyze", or the generate command of
  // TargetLanguage preceded by "Set-Source Off" when no code is to be generated.
  void writeLastCommand(std::string& out) const;

  // Stored fields, named after their keys; their defaults are in the table of rows().
  std::string ASN1CoderPrefix;
  int Capitalization{};
  bool CCompilerDriver{};
  bool CompileAndLink{};
  bool GenerateASN1Coder{};
  bool GenerateCode{};
  bool GenerateEnvFunctions{};
  bool GenerateEnvHeader{};
  bool GeneratePrefixedNames{};
  bool GenerateSDLCoder{};
  bool GenerateSignalNumbers{};
  std::string Kernel;
  int MakefileMode{};
  int PrefixType{};
  int Separation{};
  bool StandardKernel{};
  int TargetLanguage{};
  std::string UserKernel;
  std::string FileNamePrefix;
  std::string UserMakefile;
  std::string UserTemplate;
  std::string XCodeGenerator;
  bool AddToc{};
  bool RenumberLabels{};
  bool MergePackages{};
  bool RegeneratePackage{};
  bool MakeArchive{};
  // The executables that run a TTCN suite linked with the generated system, for the application
  // and the plain kernel; asked for by the TTCN tool.
  std::string VXEATTCNLINK;
  std::string VXETTCNLINK;

  // Never stored: the dialog's "Makefile" switch, and whether the selection holds a C++ import.
  bool GenerateMakefile = true;
  bool CPlusPlus = false;
};

}  // namespace krv
