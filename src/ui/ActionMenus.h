// The menu bars of the tool windows (the build log, the link manager): tables of entries, each
// naming an action that its window runs by name, as its quick buttons and keys do.
#pragma once

#include <X11/Intrinsic.h>

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace krv {

struct ActionEntry {
  const char* label;   // "&Open...\tCtrl+O"
  const char* action;  // "" draws a separator
};

struct ActionMenu {
  const char* label;
  const char* resource;
  std::vector<ActionEntry> entries;
};

// The client data of a window's callbacks: each runs one action by name. Kept by the window, so
// the callbacks never outlive what they call.
class ActionBindings {
 public:
  explicit ActionBindings(std::function<void(const std::string&)> run) : run_(std::move(run)) {}
  ActionBindings(const ActionBindings&) = delete;
  ActionBindings& operator=(const ActionBindings&) = delete;

  // The client data that makes callback run action.
  XtPointer bind(const std::string& action);
  static void callback(Widget, XtPointer data, XtPointer);

 private:
  struct Binding {
    ActionBindings* owner;
    std::string action;
  };
  std::function<void(const std::string&)> run_;
  std::vector<std::unique_ptr<Binding>> bindings_;
};

// Builds menus into menuBar, each entry with its mnemonic and accelerator, running its action
// through bindings; offered, when given, tells which actions are sensitive.
void buildActionMenus(Widget menuBar, std::span<const ActionMenu> menus, ActionBindings& bindings,
                      const std::function<bool(const char* action)>& offered = {});

}  // namespace krv
