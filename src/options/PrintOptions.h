// The print options: one print job in its text form ("Key=Value" lines that travel between the
// tools printing together), the persistent choices of "[PRINTOPTIONS]", and the per-item
// record PrintInfo.
#pragma once

#include <span>
#include <string>

#include "options/KRVOptions.h"
#include "options/OptionTable.h"

namespace krv {

class PrintOptions final : public KRVOptions {
 public:
  enum ScaleModeCode : int { kFitPage = 0, kFitWidth = 1, kPercent = 2 };
  enum OrientationCode : int { kPortrait = 0, kLandscape = 1 };
  static const OptionEnum kScaleModeNames;
  static const OptionEnum kOrientationNames;

  PrintOptions() { SetDefaults(); }
  explicit PrintOptions(NoDefaults) {}

  void SetDefaults() override;
  // The "[PRINTOPTIONS]" keys under the preference rule; no Analyzer form.
  void Write(std::string& out, bool toSystemFile) const override;
  // Every field of the job, whatever the preferences hold.
  void WriteJob(std::string& out) const;
  // Takes the keys of the section and of the job text form.
  bool ReadOption(std::string_view key, std::string_view value, KWOutputStream* warnings) override;
  void LoadPreferences() override;
  std::string_view sectionName() const override { return "[PRINTOPTIONS]"; }
  // Compares the persistent choices.
  bool Compare(const PrintOptions& other, KWOutputStream& out) const;
  bool operator==(const PrintOptions&) const = default;

  static std::span<const OptionRow<PrintOptions>> sectionRows();
  static std::span<const OptionRow<PrintOptions>> jobRows();
  // Preferences that fill fields without a key of their own.
  static std::span<const OptionRow<PrintOptions>> preferenceRows();

  // Defaults are in the tables.
  bool TableOfContents{};
  std::string HeaderFile;
  bool HeaderFileOn{};
  std::string FooterFile;
  bool FooterFileOn{};
  std::string DateType;
  bool PageMarkers{};
  bool FirstPage{};
  int FirstPageNo{};
  bool PrintFromTo{};
  int PrintFrom{};
  int PrintTo{};
  bool BlackAndWhite{};
  bool PrintChapter{};   // chapter pages are printed
  bool PrintChapters{};  // the job covers whole chapters
  bool PrintCollapsed{};
  bool ForwardReferences{};
  bool BackwardReferences{};
  bool PrintToFile{};
  int DestinationFormat{};
  std::string FrameMakerCommand;
  std::string OutputFile;
  std::string Execute;  // the printer command
  bool IsOriginator{};
  std::string TempFile;
  std::string SubFile;
  std::string TextFile;
  int TreeLevel{};
  int ScaleMode{};
  int ScalePercent{};
  int Orientation{};
  int SetupOptions{};  // bit set of the item-specific setup
  bool GeneratedPage{};
  std::string FontFamily;
  int HeaderTextHeight{};
  int MinimumLineWidth{};
  int MaximumChapterLevel{};
  std::string DocumentId;
  std::string ChapterName;
  std::string ChapterNumber;
  int PagesAfterToc{};
  bool RomanNumber{};
  int FirstMaxYLines{};
  int TOCHeaderLines{};
  int FrameMarginUpper{};
  int FrameMarginLower{};
  int FrameMarginLeft{};
  int FrameMarginRight{};
  std::string FramePaperFormat;
  int FrameUserPaperWidth{};
  int FrameUserPaperHeight{};
  std::string WordImageFormat;
  int WordUserDefinedWidth{};
  int WordUserDefinedHeight{};
  // Persistent choices without a job key.
  int MarginUpper{};
  int MarginLower{};
  int MarginLeft{};
  int MarginRight{};
  std::string PaperFormat;
  bool OnlyChaptersInTOC{};
  bool TrellisorView{};
  // Taken from preferences only.
  int UserPaperWidth = 210;
  int UserPaperHeight = 297;
  int TextHeight = 10;
  bool RemoveTempFiles = true;
  bool ToCShowPages = true;
  // Diagram pages larger than the paper go over several sheets; "Print*Poster", taken when a
  // run starts.
  bool Poster = false;
  int InstanceHeadHeight = 0;
  std::string PostScriptEncoding = "ISOLatin1";
};

// One printed item.
class PrintInfo final : public KRVOptions {
 public:
  PrintInfo() { SetDefaults(); }
  explicit PrintInfo(NoDefaults) {}

  void SetDefaults() override;
  // Every key (the item travels with its job); nothing in the Analyzer form.
  void Write(std::string& out, bool toSystemFile) const override;
  bool ReadOption(std::string_view key, std::string_view value, KWOutputStream* warnings) override;
  std::string_view sectionName() const override { return {}; }
  bool operator==(const PrintInfo&) const = default;
  static std::span<const OptionRow<PrintInfo>> rows();

  bool ExpandedTexts{};
  int TextLines{};
  std::string DiagramFile;
  std::string DiagramName;
  int DiagramType{};
  std::string PageName;
};

}  // namespace krv
