// The smaller option records: state matrix, index, package generation, packing, chapters,
// overview and conversion.
#pragma once

#include <array>
#include <span>
#include <string>

#include "options/TableOptions.h"

namespace krv {

class StateMatrixOptions final : public TableOptions<StateMatrixOptions> {
 public:
  StateMatrixOptions() { SetDefaults(); }
  explicit StateMatrixOptions(NoDefaults) {}
  std::string_view sectionName() const override { return "[STATEMATRIXOPTIONS]"; }
  bool operator==(const StateMatrixOptions&) const = default;
  static std::span<const OptionRow<StateMatrixOptions>> rows();

  // Defaults are in the table of rows().
  std::string Filter;
  bool ShowSelected{};
  bool SortSignals{};
  bool SortStates{};
  bool Calls{};
  bool Nextstates{};
  bool Outputs{};
  bool PageNumbers{};
};

// Every key is written, whatever the preferences hold.
class IndexOptions final : public TableOptions<IndexOptions> {
 public:
  IndexOptions() { SetDefaults(); }
  explicit IndexOptions(NoDefaults) {}
  bool ReadOption(std::string_view key, std::string_view value, KWOutputStream* warnings) override;
  std::string_view sectionName() const override { return "[INDEXOPTIONS]"; }
  bool operator==(const IndexOptions&) const = default;
  static std::span<const OptionRow<IndexOptions>> rows();

  bool ShowSelectedTypes{};
  bool ShowSelectedUses{};
  bool ShowSelectedDiagrams{};
  std::string FilterTypes;
  std::string FilterUses;
  std::string FilterDiagrams;
  bool NameFirst{};
  std::string IndexAppearance;
};

class GeneratePackageOptions final : public TableOptions<GeneratePackageOptions> {
 public:
  GeneratePackageOptions() { SetDefaults(); }
  explicit GeneratePackageOptions(NoDefaults) {}
  std::string_view sectionName() const override { return "[PACKAGEGENERATOROPTIONS]"; }
  bool operator==(const GeneratePackageOptions&) const = default;
  static std::span<const OptionRow<GeneratePackageOptions>> rows();

  std::string SignalPackageName;
  std::string DataTypePackageName;
  std::string Directory;
  std::string SystemName;
  std::string DuplicateFile;
  bool UseDirectory{};
  bool UseDatabase{};
};

// What an archive of the system takes along. Not a section of the system file.
class PackOptions final : public TableOptions<PackOptions> {
 public:
  PackOptions() { SetDefaults(); }
  explicit PackOptions(NoDefaults) {}
  std::string_view sectionName() const override { return {}; }
  bool operator==(const PackOptions&) const = default;
  static std::span<const OptionRow<PackOptions>> rows();

  bool PackArchiveKrv{};
  bool PackOriginalKrv{};
  bool PackPackages{};
  bool PackOtherSDL{};
  bool PackMSC{};
  bool PackUML{};
  bool PackChapter{};
  bool PackGeneric{};
  bool PackMip{};
  bool PackBrindlex{};
  bool PackSimScript{};
  bool PackOtherText{};
  bool PackScu{};
  bool PackIndex{};
  bool PackHeader{};
  std::string PackExtensions;
};

// Chapter numbering. Not a section of the system file.
class ChapterOptions final : public TableOptions<ChapterOptions> {
 public:
  ChapterOptions() { SetDefaults(); }
  explicit ChapterOptions(NoDefaults) {}
  std::string_view sectionName() const override { return {}; }
  bool operator==(const ChapterOptions&) const = default;
  static std::span<const OptionRow<ChapterOptions>> rows();

  int ChapterLevel{};
  std::array<int, 4> StartChapter{};  // written joined by "."
};

// The layout settings of the overview diagram.
struct OverviewOptions {
  bool ExpandedDiagramsOnly{};
  bool IncludeProcedures{};
  bool IncludeStates{};
  bool IncludeLines{};
  int MinimumSymbolHeight{};
  int MinimumSymbolLength{};
  int Margin{};
  int DistanceBetweenLines{};
  int DistanceBetweenSymbols{};
  bool operator==(const OverviewOptions&) const = default;
};

// Read from preferences and the overview dialog; it writes nothing.
class OverviewDialogOptions final : public OverviewOptions,
                                    public TableOptions<OverviewDialogOptions> {
 public:
  OverviewDialogOptions() { SetDefaults(); }
  explicit OverviewDialogOptions(NoDefaults) {}
  void Write(std::string& out, bool) const override { out.clear(); }
  std::string_view sectionName() const override { return {}; }
  bool operator==(const OverviewDialogOptions&) const = default;
  static std::span<const OptionRow<OverviewDialogOptions>> rows();
};

// The switches of the conversion dialogs live only as long as the dialogs; the record is never
// stored and knows no key.
class ConvertOptions final : public KRVOptions {
 public:
  void SetDefaults() override {}
  void Write(std::string& out, bool) const override { out.clear(); }
  bool ReadOption(std::string_view key, std::string_view, KWOutputStream* warnings) override {
    reportUnknownOption(warnings, key);
    return false;
  }
  std::string_view sectionName() const override { return {}; }
};

}  // namespace krv
