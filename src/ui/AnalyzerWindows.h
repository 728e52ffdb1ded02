// The Analyzer in the windowed Trellisor: the build log window as the error stream's display,
// the Analyze, Make and Generate commands with the Make dialog, and Show Error.
#pragma once

#include <X11/Intrinsic.h>

#include "app/Application.h"
#include "project/UserInterface.h"

namespace krv {

class BuildLogWindow;

// Plugs them in over shell, asking and showing through ui (the main window).
void installAnalyzerWindows(Application& app, Widget shell, UserInterface& ui);

// The build log window once installed; null before.
BuildLogWindow* buildLogWindow();

}  // namespace krv
