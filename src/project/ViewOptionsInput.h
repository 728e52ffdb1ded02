// What the view-options dialog lets through: its inputs are checked here, before they reach the
// record, so that a wrong entry is refused with a reason and the values stay as they were.
#pragma once

#include <string>
#include <string_view>

#include "options/ViewOptions.h"

namespace krv {

// The scale as typed: a whole number of percent from kMinScale to kMaxScale, blanks around it
// allowed. Empty when *scale was set, else the text to show (*scale untouched).
std::string readScaleInput(std::string_view text, int* scale);

// The dialog's typed inputs applied to options; the first error text, with options unchanged,
// when one is refused.
std::string applyViewOptionsInput(std::string_view scaleText, ViewOptions* options);

}  // namespace krv
