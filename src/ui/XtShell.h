// The application shell that the Xt backend created, for the windows built on it.
#pragma once

#include <X11/Intrinsic.h>

namespace krv {

// Null until the display is open.
Widget applicationShell();

// The fallback resources: the look of every window when no resource file says otherwise.
String* fallbackResources();

}  // namespace krv
