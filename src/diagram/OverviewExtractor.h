// Copies the overview diagram kept inside an SDL diagram into a diagram file of its own.
#pragma once

#include <string>

#include "app/OutputStreams.h"
#include "diagram/SDLObject.h"

namespace krv {

inline constexpr std::string_view kOverviewComponent = "!%()SDL_Overview";

// Reads the overview sequence of the open source diagram and writes it, byte for byte, into a
// new overview file (type 20) at targetPath with the given version. Reports the outcome on log.
[[nodiscard]] bool extractOverview(SDLObject& source, const std::string& sourcePath,
                                   const std::string& targetPath, int version, KWOutputStream& log);

}  // namespace krv
