// Labels that the user's X resources may replace: the program's own text is the default, used
// only where the resource database holds nothing for the widget.
#pragma once

#include <X11/Intrinsic.h>

#include <string>

namespace krv {

// Whether the resource database of w's screen holds a value for w's resource name (class cls),
// looked up along w's full name and class path as Xt does when it creates the widget.
bool hasResource(Widget w, const char* name, const char* cls);

// Sets w's label to text and its mnemonic to mnemonic (0 for none), each unless the user's
// resources give one for w.
void setDefaultLabel(Widget w, const std::string& text, KeySym mnemonic = 0);

// A toggle in a menu shows its check box also while off, so that it reads as a switch.
void showMenuIndicator(Widget toggle);

}  // namespace krv
