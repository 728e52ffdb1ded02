/*
 * Reads the three keys of the source-target directory section into settings and writes back only
 * those that differ from their defaults, quoting the directory paths.
 */
#include "model/SectionHandler.h"

#include "app/StringCatalog.h"

namespace krv {

void DirectorySection::readLine(std::string_view key, std::string_view value,
                                KWOutputStream& warnings) {
  if (key == "AbsolutePath") {
    // Only the exact text "True" sets the flag; "true" or "1" clear it.
    settings.absolutePath = value == "True";
  } else if (key == "SourceDirectory") {
    settings.sourceDirectory = value;
  } else if (key == "TargetDirectory") {
    settings.targetDirectory = value;
  } else {
    warnings.print(substituteArgs("Warning: Unknown option %1 ignored\n", {key}), kLogWarning);
  }
}

void DirectorySection::write(std::string& out) const {
  if (settings.absolutePath) out += "AbsolutePath=True\n";
  if (!settings.sourceDirectory.empty())
    out += "SourceDirectory=" + quoteString(settings.sourceDirectory) + "\n";
  if (!settings.targetDirectory.empty())
    out += "TargetDirectory=" + quoteString(settings.targetDirectory) + "\n";
}

}  // namespace krv
