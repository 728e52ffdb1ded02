/*
 * Builds a modal Motif dialog for editing a ViewOptions record. It has one check box for each
 * boolean row that has a key, a List/Tree radio pair and a scale text field. editViewOptions
 * copies the current record into an Editor on its own stack, gives that Editor's address to the
 * OK, Cancel and popdown callbacks, and waits through waitFor until done is set. accept checks the
 * scale first and reads the toggles back only after the scale is taken; cancel just ends the wait.
 * The dialog shell is destroyed before returning, and the edited copy comes back only when OK
 * succeeded.
 */
#include "ui/ViewOptionsDialog.h"

#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/MessageB.h>
#include <Xm/RowColumn.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>

#include <string>
#include <variant>
#include <vector>

#include "project/CommandRegistry.h"
#include "project/ViewOptionsInput.h"
#include "project/ViewOptionsLabels.h"
#include "ui/Dialogs.h"

namespace krv {
namespace {

// State shared by editViewOptions and the callbacks, which receive its address as client data; it
// lives on editViewOptions' stack, so the shell must be destroyed before that function returns.
struct Editor {
  Widget dialog = nullptr;
  ViewOptions options;
  // Pairs each shown boolean row with its toggle, so accept can write the state back through the
  // row's member pointer.
  std::vector<std::pair<const OptionRow<ViewOptions>*, Widget>> toggles;
  Widget tree = nullptr;
  Widget scale = nullptr;
  // done ends the wait; accepted tells OK apart from Cancel or a closed window, both of which
  // leave it false.
  bool done = false;
  bool accepted = false;
};

// "ShowLongMenus" is kept inverted in the record; the dialog shows the key's own sense.
bool inverted(const OptionRow<ViewOptions>& row) { return row.kind == OptionKind::kInvertedBool; }

// Runs on OK; because autoUnmanage is off, an early return keeps the dialog open for another try.
void accept(Widget, XtPointer data, XtPointer) {
  auto* e = static_cast<Editor*>(data);
  // A scale that is not one is refused before anything is taken: the dialog stays, showing the
  // scale as it was.
  char* text = XmTextFieldGetString(e->scale);
  // An empty result means the scale was taken into e->options; any other string is the message to
  // show.
  std::string err = applyViewOptionsInput(text ? text : "", &e->options);
  XtFree(text);
  if (!err.empty()) {
    XmTextFieldSetString(e->scale, const_cast<char*>(std::to_string(e->options.Scale).c_str()));
    showError(e->dialog, "Scale Error", err);
    return;
  }
  for (auto& [row, w] : e->toggles) {
    bool on = XmToggleButtonGetState(w);
    // Only boolean rows are in toggles, so the variant holds a bool member pointer here; for an
    // inverted row a checked box stores false.
    e->options.*std::get<bool ViewOptions::*>(row->field) = inverted(*row) ? !on : on;
  }
  // The radio box keeps exactly one of List and Tree set, so the Tree toggle alone decides.
  e->options.TreeRepresentation =
      XmToggleButtonGetState(e->tree) ? ViewOptions::kTree : ViewOptions::kList;
  e->accepted = true;
  e->done = true;
}

// Also serves the shell's popdown, so closing the window through the window manager counts as
// Cancel.
void cancel(Widget, XtPointer data, XtPointer) { static_cast<Editor*>(data)->done = true; }

// label may carry a mnemonic ("Show &pages").
Widget toggle(Widget parent, const char* name, std::string_view label, bool state,
              bool radio = false) {
  // The parsed text becomes the label, and the parsed mnemonic becomes the underlined key.
  MenuLabel parsed = parseMenuLabel(label);
  XmString s =
      XmStringGenerate(const_cast<char*>(parsed.text.c_str()), nullptr, XmCHARSET_TEXT, nullptr);
  // Radio toggles get the filled one-of-many indicator; the others get a check box.
  Widget w = XtVaCreateManagedWidget(name, xmToggleButtonWidgetClass, parent, XmNlabelString, s,
                                     XmNset, state ? XmSET : XmUNSET, XmNindicatorType,
                                     radio ? XmONE_OF_MANY : XmN_OF_MANY, XmNindicatorOn,
                                     radio ? XmINDICATOR_FILL : XmINDICATOR_CHECK_BOX, XmNmnemonic,
                                     static_cast<KeySym>(parsed.mnemonic), nullptr);
  XmStringFree(s);
  return w;
}

}  // namespace

std::optional<ViewOptions> editViewOptions(Widget parent, const ViewOptions& current) {
  Editor e;
  e.options = current;
  XmString title =
      XmStringGenerate(const_cast<char*>("View Options"), nullptr, XmCHARSET_TEXT, nullptr);
  XmString okText = XmStringGenerate(const_cast<char*>("OK"), nullptr, XmCHARSET_TEXT, nullptr);
  XmString cancelText =
      XmStringGenerate(const_cast<char*>("Cancel"), nullptr, XmCHARSET_TEXT, nullptr);
  // A template dialog makes its OK and Cancel buttons only when their labels come at creation.
  Arg args[5];
  int n = 0;
  // OK closes the dialog only when its inputs are taken.
  XtSetArg(args[n], XmNautoUnmanage, False), ++n;
  XtSetArg(args[n], XmNdialogTitle, title), ++n;
  XtSetArg(args[n], XmNokLabelString, okText), ++n;
  XtSetArg(args[n], XmNcancelLabelString, cancelText), ++n;
  // Blocks input to the application's other windows for as long as the wait runs.
  XtSetArg(args[n], XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL), ++n;
  Widget box = XmCreateTemplateDialog(parent, const_cast<char*>("viewOptions"), args, n);
  XmStringFree(title);
  XmStringFree(okText);
  XmStringFree(cancelText);
  e.dialog = box;
  Widget outer = XtVaCreateManagedWidget("layout", xmRowColumnWidgetClass, box, XmNorientation,
                                         XmVERTICAL, nullptr);
  // With XmPACK_COLUMN and two columns, the toggles fill a two-column grid.
  Widget column = XtVaCreateManagedWidget("options", xmRowColumnWidgetClass, outer, XmNnumColumns,
                                          2, XmNpacking, XmPACK_COLUMN, nullptr);
  for (const auto& row : ViewOptions::rows()) {
    bool isBool = row.kind == OptionKind::kBool || row.kind == OptionKind::kInvertedBool;
    // Skipped rows get no toggle and keep the values they had in current, because e.options
    // started as a copy of it.
    if (!isBool || row.key.empty()) continue;
    // Shows the key's own sense; for an inverted row a stored false displays as checked.
    bool value = current.*std::get<bool ViewOptions::*>(row.field);
    std::string key(row.key);
    e.toggles.emplace_back(&row, toggle(column, key.c_str(), viewOptionLabel(row.key),
                                        inverted(row) ? !value : value));
  }
  Widget line = XtVaCreateManagedWidget("representationAndScale", xmRowColumnWidgetClass, outer,
                                        XmNorientation, XmHORIZONTAL, nullptr);
  Widget radio = XmCreateRadioBox(line, const_cast<char*>("representation"), nullptr, 0);
  XtVaSetValues(radio, XmNorientation, XmHORIZONTAL, nullptr);
  (void)toggle(radio, "List", "List", current.TreeRepresentation != ViewOptions::kTree, true);
  e.tree = toggle(radio, "Tree", "Tree", current.TreeRepresentation == ViewOptions::kTree, true);
  XtManageChild(radio);
  XmString scaleText =
      XmStringGenerate(const_cast<char*>("Scale (percent):"), nullptr, XmCHARSET_TEXT, nullptr);
  XtVaCreateManagedWidget("Scale", xmLabelWidgetClass, line, XmNlabelString, scaleText, nullptr);
  XmStringFree(scaleText);
  e.scale = XtVaCreateManagedWidget("scale", xmTextFieldWidgetClass, line, XmNcolumns, 5, nullptr);
  XmTextFieldSetString(e.scale, const_cast<char*>(std::to_string(current.Scale).c_str()));
  XtAddCallback(box, XmNokCallback, accept, &e);
  XtAddCallback(box, XmNcancelCallback, cancel, &e);
  // The popdown callback is on the dialog shell, the box's parent, because that is the widget the
  // window manager closes.
  XtAddCallback(XtParent(box), XmNpopdownCallback, cancel, &e);
  XtManageChild(box);
  waitFor(parent, e.done);
  // Removed first so that destroying the shell does not run cancel again on e.
  XtRemoveAllCallbacks(XtParent(box), XmNpopdownCallback);
  // Destroying the dialog shell also destroys the box and every widget built inside it.
  XtDestroyWidget(XtParent(box));
  if (!e.accepted) return std::nullopt;
  // The record returned carries the caller's current values for every row the dialog did not show.
  return e.options;
}

}  // namespace krv
