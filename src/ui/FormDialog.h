// The dialog of a form: its text, one row per field (a text field, a switch or a choice list) and
// its buttons. It gathers inputs only; what they mean is decided by the operation that asked.
#pragma once

#include <X11/Intrinsic.h>

#include <optional>

#include "project/UserInterface.h"

namespace krv {

// The form as filled in when a button other than the last one was pressed (its index in
// *button); nothing when cancelled or closed.
std::optional<Form> fillFormDialog(Widget parent, const Form& form, int* button);

}  // namespace krv
