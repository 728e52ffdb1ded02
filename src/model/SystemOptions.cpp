#include "model/SystemOptions.h"

#include <memory>

namespace krv {
namespace {

// Hands the lines of one section to an option record and asks it for the section's text.
class OptionSection final : public SectionHandler {
 public:
  explicit OptionSection(KRVOptions& record) : record_(record) {}
  void readLine(std::string_view key, std::string_view value, KWOutputStream& warnings) override {
    (void)record_.ReadOption(key, value, &warnings);
  }
  void write(std::string& out) const override {
    std::string text;
    record_.Write(text, true);
    out += text;
  }

 private:
  KRVOptions& record_;
};

}  // namespace

std::vector<KRVOptions*> SystemOptions::records() {
  return {&view,  &analyze, &h2sdl,    &cpp2sdl, &stateMatrix,
          &index, &make,    &packages, &print,   &directories};
}

std::string SystemOptions::analyzerCommands() const {
  AnalyzeOptions form = analyze;
  form.TargetDirectory = directories.absoluteTarget();
  std::string out;
  form.Write(out, false);
  return out;
}

void SystemOptions::reset() {
  for (KRVOptions* r : records()) {
    r->SetDefaults();
    r->LoadPreferences();
  }
}

void SystemOptions::attach(KRVSystem& system) {
  for (KRVOptions* r : records())
    system.registerSection(std::string(r->sectionName()), std::make_shared<OptionSection>(*r));
  DirectoryOptions* dirs = &directories;
  system.setDirectorySettingsProvider([dirs] {
    return DirectorySettings{dirs->AbsolutePath, dirs->SourceDirectory, dirs->TargetDirectory};
  });
}

}  // namespace krv
