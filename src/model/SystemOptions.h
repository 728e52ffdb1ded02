// The option records of one system, and the sections of its system file that hold them.
#pragma once

#include <functional>
#include <vector>

#include "model/KRVSystem.h"
#include "options/AnalyzeOptions.h"
#include "options/DirectoryOptions.h"
#include "options/ImportOptions.h"
#include "options/MakeOptions.h"
#include "options/OptionRecords.h"
#include "options/PrintOptions.h"
#include "options/ViewOptions.h"

namespace krv {

// Hands the lines of one section to an option record and asks it for the section's text;
// onRead, when given, hears of every line read.
class OptionSectionHandler final : public SectionHandler {
 public:
  explicit OptionSectionHandler(KRVOptions& record, std::function<void()> onRead = {})
      : record_(record), onRead_(std::move(onRead)) {}
  void readLine(std::string_view key, std::string_view value, KWOutputStream& warnings) override;
  void write(std::string& out) const override;

 private:
  KRVOptions& record_;
  std::function<void()> onRead_;
};

class SystemOptions {
 public:
  // Each system owns all of its records: a second system opened beside the current one (to
  // compare, to merge, or to answer another tool) must not change the current one's.
  SystemOptions() = default;
  SystemOptions(const SystemOptions&) = delete;
  SystemOptions& operator=(const SystemOptions&) = delete;

  // Takes every record's values from other; the records stay this system's section handlers.
  void copyValuesFrom(const SystemOptions& other);
  // Built-in defaults first, then the user's preferences, as for a new or freshly opened system.
  void reset();
  // Makes every record the handler of its section in system, and the directory record the
  // source of the path base.
  void attach(KRVSystem& system);
  // Every record that lives in the system file, in no particular order.
  std::vector<KRVOptions*> records();
  // The Analyzer commands of the analysis record, with the files it names in the target
  // directory taken from this system's directory record.
  std::string analyzerCommands() const;

  ViewOptions view;
  AnalyzeOptions analyze;
  H2SDLOptions h2sdl;
  CPP2SDLOptionsStruct cpp2sdl;
  StateMatrixOptions stateMatrix;
  IndexOptions index;
  MakeOptions make;
  GeneratePackageOptions packages;
  PrintOptions print;
  DirectoryOptions directories;
  // Not stored: the system file carried C++ import options ([CPP2SDLOPTIONS] with a setting),
  // which an Analyzer run without windows hands on with the import files.
  bool cpp2sdlActive = false;
};

}  // namespace krv
