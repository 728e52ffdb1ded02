// Every command the main window offers (menu entries, quick buttons, pop-up entries, and later
// the print, Analyzer and link commands and the user's dynamic menu items), kept in one registry:
// id, label, widget name, what it runs, when it is sensitive, and its check state when it is a
// toggle. The menus are tables of command ids. Commands and menus come and go at run time; the
// registry tells its listeners, and the window builds its menu bar again.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/KRVNode.h"
#include "project/ChangeGuard.h"
#include "project/UserInterface.h"

namespace krv {

// What a command runs on: the interface it was chosen in and the node it applies to (the
// selected node, or the row whose pop-up menu it was chosen from).
struct CommandContext {
  UserInterface& ui;
  KRVNode* node = nullptr;
};

struct Command {
  std::string id = {};
  // "&Save\tCtrl+S": "&" before the mnemonic, the accelerator after a tab; or the accelerator
  // given apart ("Ctrl+S").
  std::string label = {};
  std::string accelerator = {};
  std::string resource = {};  // the widget name; the id when empty
  // Empty while the operation is not built: the entry is shown, insensitive.
  std::function<void(const CommandContext&)> run = {};
  std::function<bool(const CommandContext&)> sensitive = {};  // empty: always, once it runs
  std::function<bool()> checked = {};                         // set for a toggle: its check mark
  std::function<std::string()> currentLabel = {};  // set when the label follows the state
  // What it does to the system: viewer mode and another tool's lock refuse it by this.
  Touches touches = Touches::kNothing;
  // For a command not built yet: the part of the tool set it belongs to, said on the status line.
  std::string partOf = {};
  // Said on the status line when the pointer is on its entry (a user's menu item's help).
  std::string statusText = {};

  std::string menuLabel() const;
  std::string widgetName() const { return resource.empty() ? id : resource; }
  bool isToggle() const { return static_cast<bool>(checked); }
};

// An entry of a menu table: a command id ("" draws a separator) and the label it has there when
// not its own.
struct MenuItem {
  std::string command = {};
  std::string label = {};
};

struct Menu {
  std::string label;     // "&File"
  std::string resource;  // "file"; its pull-down is "fileMenu"
  std::vector<MenuItem> items;
};

// A quick button: the preference that shows, spaces or hides it ("Trellisor*QB<name>"), its
// label and command.
struct QuickButton {
  std::string name;  // "QBOpen"
  std::string label;
  std::string command;
};

enum class PopupKind { kDocument, kOther };

class CommandRegistry {
 public:
  // The registry of the process.
  static CommandRegistry& instance();

  // False when a command with that id is registered already.
  [[nodiscard]] bool add(Command command);
  bool remove(std::string_view id);
  const Command* find(std::string_view id) const;

  // The rules that refuse changes of the system; none when not set.
  void setGuard(const ChangeGuard* guard) { guard_ = guard; }
  // Why the command may not run now (viewer mode, another tool's lock); empty when it may.
  std::string refusal(std::string_view id) const;

  // Unknown commands, commands not built and commands refused now are insensitive, unchecked,
  // and do not run.
  bool sensitive(std::string_view id, const CommandContext& context) const;
  bool checked(std::string_view id) const;
  // Why the command is insensitive now, in words for the status line; empty when it is not.
  std::string whyInsensitive(std::string_view id, const CommandContext& context) const;
  // The label in the "&Text\tAccelerator" form as it reads now; empty for an unknown id.
  std::string label(std::string_view id) const;
  // Runs the command when it is sensitive, then lets the interface show the new states. A
  // command refused by the guard is shown as refused, with the reason.
  bool run(std::string_view id, const CommandContext& context);

  // The menu bar, in order; a menu whose resource is taken replaces that one in its place.
  void setMenu(Menu menu);
  bool removeMenu(std::string_view resource);
  const std::vector<Menu>& menus() const { return menus_; }
  void setPopup(PopupKind kind, std::vector<MenuItem> items);
  const std::vector<MenuItem>& popup(const KRVNode& node) const;
  const std::vector<MenuItem>& popupItems(PopupKind kind) const;
  void setQuickButtons(std::vector<QuickButton> buttons);
  const std::vector<QuickButton>& quickButtons() const { return quickButtons_; }

  // Called after every change of the commands, menus, pop-up menus or quick buttons.
  using Listener = std::function<void()>;
  int addListener(Listener listener);
  void removeListener(int handle);

  // Changes made while a Batch lives (a menu file with many items, the start-up commands) tell
  // the listeners once, when the outermost batch ends.
  class Batch {
   public:
    explicit Batch(CommandRegistry& registry) : registry_(registry) { ++registry_.batches_; }
    ~Batch() {
      if (--registry_.batches_ == 0 && registry_.pending_) registry_.changed();
    }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    CommandRegistry& registry_;
  };

 private:
  void changed();

  const ChangeGuard* guard_ = nullptr;
  std::map<std::string, Command, std::less<>> commands_;
  std::vector<Menu> menus_;
  std::map<PopupKind, std::vector<MenuItem>> popups_;
  std::vector<QuickButton> quickButtons_;
  std::map<int, Listener> listeners_;
  int nextListener_ = 1;
  int batches_ = 0;
  bool pending_ = false;
};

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

}  // namespace krv
