// Plugs the main window into the application: opened when a display is available, with the
// system named on the command line.
#pragma once

#include "app/Application.h"

namespace krv {

void installMainWindow(Application& app);

}  // namespace krv
