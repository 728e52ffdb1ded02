// The plug-in point for the "Key=Value" sections of the system file: the owner of a section
// (an option record, the link file) registers a handler under the section's name.
#pragma once

#include <string>
#include <string_view>

#include "app/OutputStreams.h"

namespace krv {

class SectionHandler {
 public:
  virtual ~SectionHandler() = default;
  // One "Key=Value" pair, trimmed and unquoted. Unknown keys are reported to warnings.
  virtual void readLine(std::string_view key, std::string_view value, KWOutputStream& warnings) = 0;
  // Appends the section's "Key=Value\n" lines (not its header) to out.
  virtual void write(std::string& out) const = 0;
  // False when the section is to be left out of the file altogether (a [LINKS] section of a
  // system without a link file).
  virtual bool present() const { return true; }
};

// The source and target directories as the path rule needs them.
struct DirectorySettings {
  bool absolutePath = false;
  std::string sourceDirectory;
  std::string targetDirectory;
};

// Keeps [SOURCE-TARGET-DIRECTORY] until the directory option record takes the section over.
class DirectorySection final : public SectionHandler {
 public:
  void readLine(std::string_view key, std::string_view value, KWOutputStream& warnings) override;
  void write(std::string& out) const override;
  DirectorySettings settings;
};

}  // namespace krv
