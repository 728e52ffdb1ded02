// The text fields of the print dialog taken into a print job: numbers checked, the empty scale
// answered with a question. Kept apart from the dialog so that it runs without a display.
#pragma once

#include <string>

#include "options/PrintOptions.h"

namespace krv {

struct PrintDialogInput {
  std::string firstPageNo, printFrom, printTo, scale;
  std::string marginUpper, marginLower, marginLeft, marginRight;
};

// The fields as the dialog shows them for options.
PrintDialogInput dialogInputFor(const PrintOptions& options);

enum class InputVerdict {
  kTaken,            // *options holds the fields
  kRefused,          // *message says why; *options unchanged
  kAskDefaultScale,  // the scale is empty: *message asks whether 100 will do
};

// Takes the fields into *options. The page numbers count only when their switches are on.
InputVerdict applyPrintDialogInput(const PrintDialogInput& input, PrintOptions* options,
                                   std::string* message);

}  // namespace krv
