// The Help menu at the right of the menu bar: the user guide ("On Trellisor"), the keys of the
// main window and the About box; and the quick button Help, which opens the guide as well.
#pragma once

#include <string>
#include <string_view>

#include "project/CommandRegistry.h"
#include "project/OpenBookmark.h"
#include "project/UserInterface.h"

namespace krv {

// Registers the Help commands and the Help menu. With BROWSER set, the guide goes to the help
// viewer it names (started by viewer); without it, to a text window of Trellisor's own.
void installHelpCommands(CommandRegistry& registry,
                         const HelpViewerStarter& viewer = startHelpViewer);

// The user guide: the one installed beside the program (<prefix>/share/doc/trellisor), else the
// one of the source tree the program was built from; empty when neither is there.
std::string userGuidePath();

// The user guide the way Help > On Trellisor shows it: with BROWSER set, its address goes to the
// help viewer (with the anchor of section when one is given); without it, the guide (or only
// the section) goes to a text window.
void showUserGuide(UserInterface& ui, const HelpViewerStarter& viewer = startHelpViewer,
                   std::string_view section = {});
// The part of a guide in Markdown from the heading line "## title" to the next heading of that
// level; empty when there is no such heading.
std::string guideSection(std::string_view guide, std::string_view title);
// The anchor a Markdown viewer gives the heading title ("The build log": "the-build-log").
std::string guideAnchor(std::string_view title);

// The About text: program, version, tool set and licence.
std::string aboutText();

// Every key of the main window: the accelerators of the menus in menu order, then the keys of
// the tree. One line each, the key first.
std::string keysText(const CommandRegistry& registry);

// What the status line says when the window starts without a system: how to get one.
std::string startHint();

}  // namespace krv
