/*
 * Connects the option records of SystemOptions to the sections of the system file.
 * registerSections gives the system one OptionSectionHandler per record that has a section name.
 * That handler reads lines into its record and writes the record back. Reading also notes the
 * section name in read_, which sectionWasRead consults and reset clears. Directory settings reach
 * the system through a callback that reads the directories record each time it is called.
 */
#include "project/SystemOptions.h"

#include <algorithm>

namespace krv {

// Serves one option record as a section of the system file.
class OptionSectionHandler final : public SectionHandler {
 public:
  OptionSectionHandler(SystemOptions& owner, KRVOptions& record) : owner_(owner), record_(record) {}

  void readLine(std::string_view key, std::string_view value, KWOutputStream& warnings) override {
    std::string name(record_.sectionName());
    // The name is added on the section's first line only, however many lines it has.
    if (std::find(owner_.read_.begin(), owner_.read_.end(), name) == owner_.read_.end())
      owner_.read_.push_back(std::move(name));
    (void)record_.ReadOption(key, value, &warnings);
  }
  void write(std::string& out) const override {
    std::string lines;
    record_.Write(lines, true);
    out += lines;
  }

 private:
  SystemOptions& owner_;
  KRVOptions& record_;
};

std::vector<KRVOptions*> SystemOptions::all() {
  return {&view, &analyze,          &h2sdl, &cpp2sdl, &stateMatrix, &index,
          &make, &packageGenerator, &print, &pack,    &directories};
}

void SystemOptions::reset() {
  read_.clear();
  for (KRVOptions* record : all()) {
    record->SetDefaults();
    record->LoadPreferences();
  }
}

void SystemOptions::registerSections(KRVSystem& system) {
  for (KRVOptions* record : all()) {
    if (record->sectionName().empty()) continue;
    system.registerSection(std::string(record->sectionName()),
                           std::make_shared<OptionSectionHandler>(*this, *record));
  }
  // The lambda captures this, so the SystemOptions must outlive the system's use of the provider.
  system.setDirectorySettingsProvider([this] {
    return DirectorySettings{directories.AbsolutePath, directories.SourceDirectory,
                             directories.TargetDirectory};
  });
}

bool SystemOptions::sectionWasRead(std::string_view sectionName) const {
  return std::find(read_.begin(), read_.end(), sectionName) != read_.end();
}

}  // namespace krv
