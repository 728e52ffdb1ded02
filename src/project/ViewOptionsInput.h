// What the view-options dialog lets through: its inputs are checked here, before they reach the
// record, so that a wrong entry is refused with a reason and the values stay as they were.
#pragma once

#include <string>
#include <string_view>

#include "options/ViewOptions.h"

namespace krv {

// A number as typed into a dialog: a whole number from min to max, blanks around it allowed.
// Empty when *value was set, else the text to show, naming what ("error limit").
std::string readWholeNumberInput(std::string_view text, std::string_view what, int min, int max,
                                 int* value);

// The scale as typed: a whole number of percent from kMinScale to kMaxScale, blanks around it
// allowed. Empty when *scale was set, else the text to show (*scale untouched).
std::string readScaleInput(std::string_view text, int* scale);

// The dialog's typed inputs applied to options; the first error text, with options unchanged,
// when one is refused.
std::string applyViewOptionsInput(std::string_view scaleText, ViewOptions* options);

}  // namespace krv
