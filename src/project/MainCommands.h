// The main window's own commands: the File and View operations, the entries whose operations are
// not built yet, the menu tables, the pop-up menus of the rows and the quick buttons, registered
// in the command registry at start-up.
#pragma once

#include <functional>
#include <string>

#include "project/CommandRegistry.h"
#include "project/CurrentSystem.h"

namespace krv {

// Registers the commands, menus, pop-up menus and quick buttons on current; quit ends the
// program once Exit has settled the unsaved changes.
void installMainCommands(CommandRegistry& registry, CurrentSystem& current,
                         std::function<void()> quit);

// The main window's title: "Trellisor - <file name>", "untitled" before the first save, with
// " *" after it while there are unsaved changes and " (viewer)" in viewer mode.
std::string mainWindowTitle(const CurrentSystem& current);

}  // namespace krv
