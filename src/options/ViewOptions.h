// What the tree display shows ("[VIEWOPTIONS]").
#pragma once

#include <span>
#include <string>

#include "options/TableOptions.h"

namespace krv {

class ViewOptions final : public TableOptions<ViewOptions> {
 public:
  enum Representation : int { kList = 0, kTree = 2 };
  static const OptionEnum kRepresentationNames;

  ViewOptions() { SetDefaults(); }
  explicit ViewOptions(NoDefaults) {}

  // Also takes the keys of older files that are no longer used.
  bool ReadOption(std::string_view key, std::string_view value, KWOutputStream* warnings) override;
  std::string_view sectionName() const override { return "[VIEWOPTIONS]"; }
  bool operator==(const ViewOptions&) const = default;
  static std::span<const OptionRow<ViewOptions>> rows();

  bool showLongMenus() const { return !ShortMenus; }

  // Defaults are in the table of rows().
  int Scale{};
  bool ShowDashed{};
  bool ShowDependencies{};
  bool ShowDirectories{};
  bool ShowFileNames{};
  bool ShowFooter{};
  bool ShowGroups{};
  bool ShowHeader{};
  bool ShowInstances{};
  bool ShowLinkFile{};
  bool ShowLinks{};
  bool ShortMenus{};  // stored as "ShowLongMenus", inverted
  bool ShowPages{};
  bool ShowPermissions{};
  bool ShowSeparators{};
  bool ShowSource{};
  bool ShowSystemFile{};
  bool ShowTarget{};
  bool ShowStatusBar{};
  bool ShowToolBar{};
  bool ShowTypeName{};
  bool ShowVirtuality{};
  int TreeRepresentation{};
  bool ChangeBars{};
};

}  // namespace krv
