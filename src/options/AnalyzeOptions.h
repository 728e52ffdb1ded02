// The analysis options of a system ("[ANALYSEROPTIONS]") and their Analyzer commands.
#pragma once

#include <span>
#include <string>

#include "options/KRVOptions.h"
#include "options/OptionTable.h"

namespace krv {

class AnalyzeOptions final : public KRVOptions {
 public:
  enum CoderBuffer : int { kOctetString = 0, kCoderBuf = 1, kCustomCoderBuf = 2 };
  static const OptionEnum kCoderBufferNames;

  AnalyzeOptions() { SetDefaults(); }
  explicit AnalyzeOptions(NoDefaults) {}

  void SetDefaults() override;
  void Write(std::string& out, bool toSystemFile) const override;
  bool ReadOption(std::string_view key, std::string_view value, KWOutputStream* warnings) override;
  void LoadPreferences() override;
  std::string_view sectionName() const override { return "[ANALYSEROPTIONS]"; }
  bool Compare(const AnalyzeOptions& other, KWOutputStream& out) const;
  bool operator==(const AnalyzeOptions&) const = default;

  static std::span<const OptionRow<AnalyzeOptions>> rows();

  // The option text and switch of header import that older system files kept in this section.
  // Read only: they are never written back, but each system keeps its own.
  std::string OldH2SDLOptions;
  bool OldH2SDLOptionsActive = false;
  // Not stored: the absolute target directory, where the Analyzer finds the keyword and
  // cross-reference files it writes there; set from the system's own directory record.
  std::string TargetDirectory;

  // Stored fields, named after their keys; their defaults are in the table of rows().
  bool CaseSensitiveSDL{};
  bool AllowImplicitTypeConv{};
  bool ASN1KeywordFile{};
  std::string ASN1KeywordFileName;
  bool ASN1Parameter{};
  int CoderBufferInSDL{};
  bool EchoAnalyzerCommands{};
  int ErrorLimit{};
  bool ExpandPR{};
  int ExpressionLimit{};
  bool Filter{};
  std::string FilterCommand;
  bool IncludeOptionalFields{};
  bool InstanceFile{};
  bool IgnoreHidden{};
  bool IncludeKrvRef{};
  bool MacroExpansion{};
  bool OptionalParamControl{};
  bool OutputControl{};
  bool ReferenceControl{};
  bool MissingElseControl{};
  bool MissingAnswerValuesControl{};
  bool ParameterMismatchControl{};
  bool ExternalTypeFreeControl{};
  bool SemanticControl{};
  std::string SynonymFileName;
  bool SyntaxControl{};
  bool TerminateAnalyzer{};
  bool TrailingParamControl{};
  bool UpperCase{};
  bool UsageControl{};
  bool XRef{};
  bool SDLKeywordFile{};
  bool SetPredefinedXRef{};
  bool IgnoreWarnings{};
  std::string IgnoreWarningsLog;
  // The "default" copies, set together with the two above when a section is read.
  bool IgnoreWarningsDefault{};
  std::string IgnoreWarningsLogDefault;

  // File names filled before each run; not stored under keys of their own.
  std::string GRPRFile;
  std::string MacroPRFile;
  std::string InstanceFileName;
  std::string ComplexityFile;
  std::string XRefFile;
  std::string PrettyPRFile;
  bool Complexity = false;
  bool PrettyGR = false;
  bool PrettyPR = false;

  // Run flags, never stored.
  bool FullAnalysis = false;
  bool StructureChanged = false;
  bool AnalyzeSelected = false;
};

}  // namespace krv
