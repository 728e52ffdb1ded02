// File > recent systems: the newest entries of the file history (~/.krvfiles) at the end of the
// File menu, above Exit, with the mnemonics 1 to 9.
#pragma once

#include <string>
#include <vector>

#include "project/CommandRegistry.h"
#include "project/CurrentSystem.h"

namespace krv {

inline constexpr size_t kRecentSystems = 9;

// Registers the commands "recent1" to "recent9"; each opens its entry after the question about
// unsaved changes.
void installRecentSystems(CommandRegistry& registry, CurrentSystem& current);

// The entries of the File menu as the history holds them now: "&1 /path/demo.krv" ... Sets the
// File menu again only when they changed, so the menu bar is built again only then; true when
// it did.
bool updateRecentSystems(CommandRegistry& registry, CurrentSystem& current);

// The label of the entry number n (1 to 9) for path.
std::string recentLabel(size_t n, const std::string& path);

}  // namespace krv
