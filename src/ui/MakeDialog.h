// The Make dialog: which of code, makefile and compilation a make does, ended with Make, Full
// Make or Cancel.
#pragma once

#include <X11/Intrinsic.h>

#include <optional>
#include <string>

#include "project/AnalyzerCommands.h"

namespace krv {

// Edits options in a dialog titled title over parent; the choice, nothing on Cancel.
std::optional<MakeChoice> runMakeDialog(Widget parent, MakeOptions& options,
                                        const std::string& title);

}  // namespace krv
