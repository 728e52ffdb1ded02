// The main window's commands as data: the menus, the quick buttons and the pop-up menus of the
// rows, with the rule that makes each entry sensitive. The Motif layer builds its widgets from
// these tables and calls runs of these rules; nothing here knows a toolkit.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "project/CurrentSystem.h"

namespace krv {

enum class MainCommand {
  kNone,  // a separator
  kNew,
  kOpen,
  kSave,
  kSaveAs,
  kSaveForViewing,
  kExit,
  kExpand,
  kCollapse,
  kTogglePages,
  kToggleTypeNames,
  kTreeRepresentation,
  kZoomIn,
  kZoomOut,
  kViewOptions,
  // Entries whose operations live elsewhere and are not offered by this window yet.
  kEdit,
  kRemove,
  kConnect,
  kDisconnect,
  kGroupFile,
  kAssociate,
  kUpdateHeadings,
  kHide,
  kAnalyze,
  kMake,
  kPrint,
  kCompare,
  kMerge,
  kAddNew,
  kAddExisting,
  kHelp,
  kLog,
  kSearch,
};

// A menu entry: label in the "&Mnemonic\tAccelerator" form, widget name, command; a toggle
// entry shows a check box.
struct MenuEntry {
  std::string_view label;
  std::string_view resource;
  MainCommand command;
  bool toggle = false;
};

struct MenuTable {
  std::string_view label;
  std::string_view resource;
  std::span<const MenuEntry> entries;
};

std::span<const MenuTable> mainMenus();
// The pop-up menu of a row's icon.
std::span<const MenuEntry> popupEntries(const KRVNode& node);

// A quick button: the preference that shows, spaces or hides it ("Trellisor*QB<name>").
struct QuickButton {
  std::string_view name;  // "QBOpen"
  std::string_view label;
  MainCommand command;
};
std::span<const QuickButton> quickButtons();

// What a "Trellisor*QB..." preference value asks for: "Hide", "Show" or "Space & Show".
struct QuickButtonMode {
  bool shown = true;
  bool spaceBefore = false;
};
QuickButtonMode quickButtonMode(std::string_view value);

// A "&Save\tCtrl+S" label taken apart for a toolkit.
struct MenuLabel {
  std::string text;         // "Save"
  char mnemonic = 0;        // 'S'
  std::string accelText;    // "Ctrl+S"
  std::string accelerator;  // "Ctrl<Key>s" (translation syntax); empty when none
};
MenuLabel parseMenuLabel(std::string_view label);

// What the sensitivity rules look at.
struct CommandState {
  const KRVNode* selected = nullptr;
  bool modified = false;
  int scale = 100;  // the view scale; zooming stops at its ends
};
bool isBuilt(MainCommand command);
bool commandSensitive(MainCommand command, const CommandState& state);
// The label an entry shows now (the Save entry tells whether saving is needed).
std::string entryLabel(const MenuEntry& entry, const CurrentSystem& current);
// The check state of a toggle entry.
bool toggleState(MainCommand command, const ViewOptions& view);
// Applies a toggle command to the view options; false for a command that is no toggle.
bool applyToggle(MainCommand command, ViewOptions& view);

// Runs a command that changes the view options (the toggles, zooming in and out) on the current
// system. Since the view options are saved in the system file, a change marks the system
// modified. False when the command is none of these or changes nothing.
bool changeView(CurrentSystem& current, MainCommand command);

// The main window's title: "Trellisor - <file name>", "untitled" before the first save.
std::string mainWindowTitle(const CurrentSystem& current);

}  // namespace krv
