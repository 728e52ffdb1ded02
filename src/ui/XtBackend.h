// The window system for GraphicsApplication: Motif/Xt display, application shell and event loop.
#pragma once

#include <memory>

#include "app/GraphicsApplication.h"

namespace krv {

std::unique_ptr<GraphicsBackend> makeXtBackend();

}  // namespace krv
