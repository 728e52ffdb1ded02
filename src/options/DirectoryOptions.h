// The source and target directories of the open system ("[SOURCE-TARGET-DIRECTORY]").
#pragma once

#include <span>
#include <string>

#include "options/KRVOptions.h"
#include "options/OptionTable.h"

namespace krv {

class DirectoryOptions final : public KRVOptions {
 public:
  DirectoryOptions() { SetDefaults(); }

  void SetDefaults() override;
  void Write(std::string& out, bool toSystemFile) const override;
  bool ReadOption(std::string_view key, std::string_view value, KWOutputStream* warnings) override;
  void LoadPreferences() override;
  std::string_view sectionName() const override { return "[SOURCE-TARGET-DIRECTORY]"; }
  bool operator==(const DirectoryOptions&) const = default;

  static std::span<const OptionRow<DirectoryOptions>> rows();

  // A directory made absolute against BaseDirectory (the current directory when that is empty);
  // an empty directory is the base itself, a "$" reference stays as it is.
  std::string absoluteDirectory(const std::string& directory) const;
  std::string absoluteSource() const { return absoluteDirectory(SourceDirectory); }
  std::string absoluteTarget() const { return absoluteDirectory(TargetDirectory); }

  bool AbsolutePath = false;
  std::string SourceDirectory;
  std::string TargetDirectory;
  // Not stored: what relative directories are taken against (the system file's directory).
  std::string BaseDirectory;
};

}  // namespace krv
