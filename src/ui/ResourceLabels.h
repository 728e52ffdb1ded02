// Labels that the user's X resources may replace: the program's own text is the default, used
// only where the resource database holds nothing for the widget.
#pragma once

#include <X11/Intrinsic.h>

#include <string>
#include <vector>

namespace krv {

// Whether the resource database of w's screen holds a value for w's resource name (class cls),
// looked up along w's full name and class path as Xt does when it creates the widget.
bool hasResource(Widget w, const char* name, const char* cls);

// What a menu entry or button shows, given when it is created.
struct EntryText {
  std::string label;
  KeySym mnemonic = 0;
  std::string accelerator;  // translation syntax; none when empty
  std::string accelText;
  // The user's resources for the widget take the place of label and mnemonic.
  bool userMayRelabel = true;
};

// Creates a managed child with its label, mnemonic and accelerator (and args) given at
// creation. Setting them afterwards costs a round trip to the X server per widget, as Motif asks
// the server where the focus is whenever a button's values change; a menu bar of a hundred
// entries made that way is a visible part of a window's start.
Widget createLabelled(const char* name, WidgetClass cls, Widget parent, const EntryText& text,
                      std::vector<Arg> args = {});

// Sets w's label to text and its mnemonic to mnemonic (0 for none), each unless the user's
// resources give one for w.
void setDefaultLabel(Widget w, const std::string& text, KeySym mnemonic = 0);

// A toggle in a menu shows its check box also while off, so that it reads as a switch.
void showMenuIndicator(Widget toggle);

}  // namespace krv
