// The compare window of -grdiff: the two systems side by side, each as its tree, with every
// changed document marked and selected, and below them the changes that have no row.
#pragma once

#include "project/compare/CompareBatch.h"

namespace krv {

// The opener that installCompareBatch takes: reads the systems of the command line, builds the
// window and returns; closing it ends the program.
CompareWindowOpener compareWindowOpener();

}  // namespace krv
