// Modal dialogs of the main window: a question with its buttons, a file name, an error.
#pragma once

#include <X11/Intrinsic.h>

#include <optional>
#include <string>

#include "project/CurrentSystem.h"

namespace krv {

// Asks q and waits for the answer: the index of the button pressed, -1 when closed. The first
// button is the default (Return); the last one answers Escape.
int askQuestion(Widget parent, const Question& q);

// Asks for a file name in a file selection dialog titled title, or for a directory when
// directories is set; nothing when cancelled.
std::optional<std::string> askFileName(Widget parent, const std::string& title,
                                       const std::string& directory, const std::string& pattern,
                                       bool directories = false);

void showError(Widget parent, const std::string& title, const std::string& text);
// A message that only informs, with an OK button.
void showMessage(Widget parent, const std::string& title, const std::string& text);

// Runs the application's event loop, busy, until done or a quit request.
void waitFor(Widget anyWidget, const bool& done);

}  // namespace krv
