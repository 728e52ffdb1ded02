// The user's own menus: a menu (its name and its items) and an item (its label, when it is
// enabled, and what choosing it does), as option records read and written by key.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "options/TableOptions.h"

namespace krv {

// When an item is enabled; the codes are those of the menus file and the SEMENU messages.
enum class MenuScope : int {
  kAlways = 0,
  kOneSelectedObject = 1,
  kMatchingKeys = 2,
  kMatchingKeysOneSelectedObject = 3,
  kSelectedObjectNotInEditor = 4,
  kValidSelectedObject = 5,
  kSelectedGroupNotInEditor = 6,
  kDiagramReadonlyAndCMIntegration = 7,
  kDiagramLoaded = 8,
  kOneSelectedObjectNotDirty = 9,
  kSelectedGroup = 10,
};

// What choosing an item does.
enum class MenuAction : int { kViroDezaduMessage = 0, kOsCommand = 1, kToolCommand = 2 };

class DynamicMenuItem final : public TableOptions<DynamicMenuItem> {
 public:
  static const OptionEnum kScopeNames;
  static const OptionEnum kActionNames;

  DynamicMenuItem() { SetDefaults(); }
  explicit DynamicMenuItem(NoDefaults) {}

  // The item's lines of a menus file: the common keys, then the keys of its interpretation
  // only ("BlockCommand" and "FormattedCommand" for an operating-system command, ...).
  void Write(std::string& out, bool toSystemFile) const override;
  std::string_view sectionName() const override { return "[MENUITEM]"; }
  bool operator==(const DynamicMenuItem&) const = default;
  static std::span<const OptionRow<DynamicMenuItem>> rows();

  MenuScope scope() const { return static_cast<MenuScope>(Scope); }
  MenuAction action() const { return static_cast<MenuAction>(ActionInterpretation); }

  // Defaults are in the table of rows().
  std::string ItemName;
  bool Separator{};
  std::string StatusbarText;
  int ProprietaryKey{};
  int AttributeKey{};
  int Scope{};
  std::string ConfirmText;
  int ActionInterpretation{};
  int MessageNumber{};
  std::string FormattedMessage;
  bool BlockCommand{};
  std::string FormattedCommand;
  std::string ToolOperation;
};

class DynamicMenu final : public TableOptions<DynamicMenu> {
 public:
  DynamicMenu() { SetDefaults(); }
  explicit DynamicMenu(NoDefaults) {}

  // The menu's own lines ("Name="); its items are written by the menus file writer.
  std::string_view sectionName() const override { return "[MENU]"; }
  bool operator==(const DynamicMenu&) const = default;
  static std::span<const OptionRow<DynamicMenu>> rows();

  std::string Name;
  std::vector<DynamicMenuItem> items;  // in menu order; not an option of the record
};

// A value of a menus file line: as it stands, or in double quotes with '"', '\' and line
// breaks escaped when it would not read back unchanged (surrounding blanks, a leading quote, a
// line break).
std::string menuFileValue(std::string_view text);
// Undoes menuFileValue on a value taken from a line (already trimmed).
std::string readMenuFileValue(std::string_view value);

}  // namespace krv
