// Registers the compare and merge batch commands (-diff, -krvdiff, -grdiff, -mergeto, -merge).
#pragma once

#include <functional>
#include <string>

#include "app/Application.h"

namespace krv {

// Opens the compare window of -grdiff on the two systems of the command line (provided by
// src/ui). Returns false with *err when it cannot.
using CompareWindowOpener =
    std::function<bool(Application& app, const CommandLineResult& cmd, std::string* err)>;

// Without a window opener, or without a display, -grdiff prints what -diff prints.
void installCompareBatch(Application& app, CompareWindowOpener window = {});

}  // namespace krv
