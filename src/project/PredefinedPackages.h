// The predefined packages "ctypes" and "idltypes": a diagram may use them without the system
// holding them, and the tool set keeps a default of each in its installation directory
// ($quorvanix/krv/include/sdl/ctypes.sun). Before an analysis the used ones that the system
// lacks are added to it from there.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/OutputStreams.h"
#include "project/CurrentSystem.h"
#include "project/UserInterface.h"

namespace krv {

// The predefined packages that the use clauses of the SDL diagrams in node's subtree name and
// that no package of the system is, in the order "ctypes", "idltypes".
std::vector<std::string> missingPredefinedPackages(const KRVSystem& system, const KRVNode& node);

// The default package file of name in the installation directory; empty when $quorvanix is
// not set.
std::string defaultPackagePath(std::string_view name);

// Adds each missing package to the end of the system ("Added the used ctypes package to the
// system." on log). False when one cannot be found, which has been shown under title.
bool addPredefinedPackages(CurrentSystem& current, const KRVNode& node, UserInterface& ui,
                           KWOutputStream& log, std::string_view title);

}  // namespace krv
