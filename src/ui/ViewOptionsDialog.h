// The view-options dialog: one check box per switch, the representation and the scale.
#pragma once

#include <X11/Intrinsic.h>

#include <optional>

#include "options/ViewOptions.h"

namespace krv {

// Shows the options in a modal dialog; the edited record on OK, nothing on Cancel.
std::optional<ViewOptions> editViewOptions(Widget parent, const ViewOptions& current);

}  // namespace krv
