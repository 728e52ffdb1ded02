// The Make dialog: which of code, makefile and compilation a make does, where it writes, how the
// makefile comes about (generated, from a template, or the user's own) and which kernel it
// builds on; ended with Make, Full Make or Cancel.
#pragma once

#include <X11/Intrinsic.h>

#include <optional>
#include <string>

#include "options/DirectoryOptions.h"
#include "project/AnalyzerCommands.h"

namespace krv {

// Edits options and the target directory of directories in a dialog titled title over parent;
// the choice, nothing on Cancel. The files the make would use are checked before it closes.
std::optional<MakeChoice> runMakeDialog(Widget parent, MakeOptions& options,
                                        DirectoryOptions& directories, const std::string& title);

}  // namespace krv
