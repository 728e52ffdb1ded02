/*
 * Connects a system's option records to its system file: each record becomes the handler of its
 * section, reading that section's lines through readLine and producing its text through write,
 * while the directory record supplies the settings the path base is built from. records() is the
 * one list that reset and attach walk, so a record missing from it is neither defaulted nor
 * registered. The C++ import section's handler also sets cpp2sdlActive whenever it reads a line.
 */
#include "model/SystemOptions.h"

#include <memory>

#include "options/OptionValues.h"

namespace krv {
void OptionSectionHandler::readLine(std::string_view key, std::string_view value,
                                    KWOutputStream& warnings) {
  // The callback runs before the record looks at the line, so even a line the record rejects marks
  // the section as present.
  if (onRead_) onRead_();
  // The tool's error stream, when the program has one, takes what the record cannot read: the
  // build log is where a user looks for it.
  KWOutputStream* errors = optionErrorStream();
  (void)record_.ReadOption(key, value, errors ? errors : &warnings);
}

void OptionSectionHandler::write(std::string& out) const {
  std::string text;
  // true asks for the system file form; the Analyzer command form is the false case, as
  // analyzerCommands uses it.
  record_.Write(text, true);
  out += text;
}

std::vector<KRVOptions*> SystemOptions::records() {
  return {&view,  &analyze, &h2sdl,    &cpp2sdl, &stateMatrix,
          &index, &make,    &packages, &print,   &directories};
}

std::string SystemOptions::analyzerCommands() const {
  AnalyzeOptions form = analyze;
  // Only the copy gets the absolute target, so the files the Analyzer rows build from
  // TargetDirectory point into it while the stored record keeps its own value.
  form.TargetDirectory = directories.absoluteTarget();
  std::string out;
  form.Write(out, false);
  return out;
}

// cpp2sdlActive is taken along; the handlers registered by attach keep referring to this object's
// records, so nothing has to be registered again.
void SystemOptions::copyValuesFrom(const SystemOptions& other) {
  view = other.view;
  analyze = other.analyze;
  h2sdl = other.h2sdl;
  cpp2sdl = other.cpp2sdl;
  cpp2sdlActive = other.cpp2sdlActive;
  stateMatrix = other.stateMatrix;
  index = other.index;
  make = other.make;
  packages = other.packages;
  print = other.print;
  directories = other.directories;
}

void SystemOptions::reset() {
  cpp2sdlActive = false;
  for (KRVOptions* r : records()) {
    r->SetDefaults();
    // Preferences are loaded after the defaults, so a set preference wins over the built-in value.
    r->LoadPreferences();
  }
}

void SystemOptions::attach(KRVSystem& system) {
  for (KRVOptions* r : records())
    system.registerSection(
        std::string(r->sectionName()),
        r == &cpp2sdl ? std::make_shared<OptionSectionHandler>(*r, [this] { cpp2sdlActive = true; })
                      : std::make_shared<OptionSectionHandler>(*r));
  DirectoryOptions* dirs = &directories;
  // The provider reads the directory record on every call, so later edits to it move the path base
  // without attaching again.
  system.setDirectorySettingsProvider([dirs] {
    return DirectorySettings{dirs->AbsolutePath, dirs->SourceDirectory, dirs->TargetDirectory};
  });
}

}  // namespace krv
