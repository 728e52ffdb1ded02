/*
 * Shows a Form as a modal Motif template dialog and returns it filled in. fillFormDialog copies
 * the form into a Filling on its stack, builds one widget per field (a text field with an optional
 * Browse button, a toggle, or a drop-down choice), adds the buttons and waits in waitFor. A button
 * callback copies the widgets' values back into the Filling's form through take() and sets done.
 * The last button always cancels: it skips take() and leaves the answer at -1, so nothing is
 * returned. The Filling and the callback data vectors are locals of fillFormDialog and outlive the
 * wait.
 */
#include "ui/FormDialog.h"

#include <Xm/ComboBox.h>
#include <Xm/Label.h>
#include <Xm/MessageB.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>

#include <string>
#include <vector>

#include "ui/Dialogs.h"

namespace krv {
namespace {

// widgets[i] belongs to form.fields[i]; take() and the focus search rely on the two lining up
// index for index.
struct Filling {
  Widget dialog = nullptr;
  Form form;
  std::vector<Widget> widgets;  // one per field
  bool done = false;
  int button = -1;
};

struct ButtonData {
  Filling* filling;
  int index;
};

// Lets a Browse button find its dialog and the text field it fills.
struct BrowseData {
  Filling* filling;
  size_t field;
};

XmString makeString(const std::string& s) {
  return XmStringGenerate(const_cast<char*>(s.c_str()), nullptr, XmCHARSET_TEXT, nullptr);
}

// Reads each widget back into its field by kind: a text field's string, a toggle's state, or a
// combo box's selected position. It runs only for a press on a button other than the last, so a
// cancelled form keeps the values it came with.
void take(Filling& f) {
  for (size_t i = 0; i < f.form.fields.size(); ++i) {
    FormField& field = f.form.fields[i];
    Widget w = f.widgets[i];
    switch (field.kind) {
      case FormField::Kind::kText: {
        char* text = XmTextFieldGetString(w);
        field.text = text ? text : "";
        XtFree(text);
        break;
      }
      case FormField::Kind::kToggle:
        field.on = XmToggleButtonGetState(w);
        break;
      case FormField::Kind::kChoice: {
        int position = 0;
        XtVaGetValues(w, XmNselectedPosition, &position, nullptr);
        field.chosen = position;
        break;
      }
    }
  }
}

// The last button is the cancel: it takes nothing and sets button to -1. Any other press stores
// its own index. With {Apply, Done}, Apply gives 0 and Done gives -1.
void pressed(Widget, XtPointer data, XtPointer) {
  auto* b = static_cast<ButtonData*>(data);
  Filling& f = *b->filling;
  int last = static_cast<int>(f.form.buttons.size()) - 1;
  if (b->index != last) take(f);
  f.button = b->index == last ? -1 : b->index;
  f.done = true;
}

// A close by the window manager ends the wait and leaves button at -1 unless a press has already
// set it.
void closed(Widget, XtPointer data, XtPointer) { static_cast<Filling*>(data)->done = true; }

// Once the dialog is up the keys go to its first field (the message box would give them to its
// default button).
void mapped(Widget, XtPointer data, XtPointer) {
  (void)XmProcessTraversal(static_cast<Widget>(data), XmTRAVERSE_CURRENT);
}

// Opens a nested file dialog titled with the field's label, starting in the form's directory and
// listing every name. A chosen name replaces the text field's contents; cancelling leaves them
// unchanged.
void browse(Widget, XtPointer data, XtPointer) {
  auto* b = static_cast<BrowseData*>(data);
  Filling& f = *b->filling;
  const FormField& field = f.form.fields[b->field];
  auto chosen = askFileName(f.dialog, field.label, f.form.directory, "*");
  if (chosen) XmTextFieldSetString(f.widgets[b->field], const_cast<char*>(chosen->c_str()));
}

// Each field is a tab group of its own, so Tab walks the form field by field.
void ownTabGroup(Widget w) { XtVaSetValues(w, XmNnavigationType, XmEXCLUSIVE_TAB_GROUP, nullptr); }

// Returns a horizontal row with the label already in it; the caller adds the input widget after
// the label in the same row.
Widget labelled(Widget parent, const std::string& name, const std::string& label) {
  Widget row = XtVaCreateManagedWidget(name.c_str(), xmRowColumnWidgetClass, parent, XmNorientation,
                                       XmHORIZONTAL, nullptr);
  XmString s = makeString(label);
  XtVaCreateManagedWidget("label", xmLabelWidgetClass, row, XmNlabelString, s, nullptr);
  XmStringFree(s);
  return row;
}

// Returns the widget take() reads for field i; for a text field that is the text widget, not the
// row around it. Rows and toggles are named field0, field1 and so on. browses must hold an entry
// for every field and must not grow while the dialog is up, since a Browse button keeps a pointer
// into it.
Widget buildField(Widget parent, Filling& f, size_t i, std::vector<BrowseData>& browses) {
  const FormField& field = f.form.fields[i];
  std::string name = "field" + std::to_string(i);
  switch (field.kind) {
    case FormField::Kind::kText: {
      Widget row = labelled(parent, name, field.label);
      Widget text =
          XtVaCreateManagedWidget("text", xmTextFieldWidgetClass, row, XmNcolumns, 40, nullptr);
      XmTextFieldSetString(text, const_cast<char*>(field.text.c_str()));
      ownTabGroup(text);
      // Only text fields marked fileName get a Browse button next to them.
      if (field.fileName) {
        XmString s = makeString("Browse...");
        Widget b = XtVaCreateManagedWidget("browse", xmPushButtonWidgetClass, row, XmNlabelString,
                                           s, nullptr);
        XmStringFree(s);
        ownTabGroup(b);
        XtAddCallback(b, XmNactivateCallback, browse, &browses[i]);
      }
      return text;
    }
    case FormField::Kind::kToggle: {
      XmString s = makeString(field.label);
      Widget t = XtVaCreateManagedWidget(name.c_str(), xmToggleButtonWidgetClass, parent,
                                         XmNlabelString, s, XmNset, field.on ? XmSET : XmUNSET,
                                         XmNsensitive, field.enabled ? True : False, nullptr);
      XmStringFree(s);
      ownTabGroup(t);
      return t;
    }
    case FormField::Kind::kChoice: {
      Widget row = labelled(parent, name, field.label);
      Widget combo = XtVaCreateManagedWidget("choice", xmComboBoxWidgetClass, row, XmNcomboBoxType,
                                             XmDROP_DOWN_LIST, nullptr);
      for (size_t c = 0; c < field.choices.size(); ++c) {
        XmString s = makeString(field.choices[c]);
        // Items are added at positions 1 upward, so choice c sits at c + 1 in Motif's list order.
        XmComboBoxAddItem(combo, s, static_cast<int>(c) + 1, False);
        XmStringFree(s);
      }
      XtVaSetValues(combo, XmNselectedPosition, field.chosen, nullptr);
      ownTabGroup(combo);
      return combo;
    }
  }
  // Reached only with a kind outside the three cases; the focus search below skips a null widget.
  return nullptr;
}

}  // namespace

std::optional<Form> fillFormDialog(Widget parent, const Form& form, int* button) {
  Filling f;
  f.form = form;
  // An empty list gets OK and Cancel, so front() and back() always exist. With a single button,
  // front and back are the same button, and it acts as the cancel.
  if (f.form.buttons.empty()) f.form.buttons = {"OK", "Cancel"};
  const size_t nButtons = f.form.buttons.size();
  XmString title = makeString(f.form.title);
  XmString okText = makeString(f.form.buttons.front());
  XmString cancelText = makeString(f.form.buttons.back());
  Arg args[6];
  int n = 0;
  // autoUnmanage is off, so a button press does not take the box down; only done ends the wait,
  // and the box is destroyed after it.
  XtSetArg(args[n], XmNautoUnmanage, False), ++n;
  XtSetArg(args[n], XmNdialogTitle, title), ++n;
  XtSetArg(args[n], XmNokLabelString, okText), ++n;
  XtSetArg(args[n], XmNcancelLabelString, cancelText), ++n;
  XtSetArg(args[n], XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL), ++n;
  // The first and last labels go on OK and Cancel; the middle buttons are added below as extra
  // push buttons.
  Widget box = XmCreateTemplateDialog(parent, const_cast<char*>("form"), args, n);
  XmStringFree(title);
  XmStringFree(okText);
  XmStringFree(cancelText);
  f.dialog = box;
  Widget column = XtVaCreateManagedWidget("fields", xmRowColumnWidgetClass, box, XmNorientation,
                                          XmVERTICAL, nullptr);
  if (!f.form.text.empty()) {
    XmString s = makeString(f.form.text);
    XtVaCreateManagedWidget("text", xmLabelWidgetClass, column, XmNlabelString, s, XmNalignment,
                            XmALIGNMENT_BEGINNING, nullptr);
    XmStringFree(s);
  }
  std::vector<BrowseData> browses;
  // Filled for every field before any field is built and never grown afterwards, so &browses[i]
  // stays valid.
  for (size_t i = 0; i < f.form.fields.size(); ++i) browses.push_back({&f, i});
  Widget switches = column;
  // With more than one column, toggles go into a packed grid with that many columns. The grid is
  // created before any field, so in the outer column it sits above every text and choice field
  // whatever their order in form.fields.
  if (f.form.columns > 1)
    switches = XtVaCreateManagedWidget("switches", xmRowColumnWidgetClass, column, XmNorientation,
                                       XmVERTICAL, XmNpacking, XmPACK_COLUMN, XmNnumColumns,
                                       static_cast<short>(f.form.columns), nullptr);
  for (size_t i = 0; i < f.form.fields.size(); ++i) {
    bool toggle = f.form.fields[i].kind == FormField::Kind::kToggle;
    f.widgets.push_back(buildField(toggle ? switches : column, f, i, browses));
  }
  std::vector<ButtonData> data;
  // Complete before any pointer into data is taken, so the callbacks' pointers are not moved by a
  // later push_back.
  for (size_t i = 0; i < nButtons; ++i) data.push_back({&f, static_cast<int>(i)});
  XtAddCallback(box, XmNokCallback, pressed, &data.front());
  // Middle buttons only; for example {Save, Discard, Cancel} adds one button, Discard, with index
  // 1.
  for (size_t i = 1; i + 1 < nButtons; ++i) {
    XmString s = makeString(f.form.buttons[i]);
    Widget b =
        XtVaCreateManagedWidget("answer", xmPushButtonWidgetClass, box, XmNlabelString, s, nullptr);
    XmStringFree(s);
    XtAddCallback(b, XmNactivateCallback, pressed, &data[i]);
  }
  XtAddCallback(box, XmNcancelCallback, pressed, &data.back());
  XtAddCallback(XtParent(box), XmNpopdownCallback, closed, &f);
  // The first text field takes the keys, so a name can be typed at once; without one the first
  // field that can change.
  Widget first = nullptr;
  // Two passes: text fields first, then any sensitive widget, so a toggle built disabled never
  // takes the keys.
  for (size_t i = 0; i < f.widgets.size() && !first; ++i)
    if (f.form.fields[i].kind == FormField::Kind::kText) first = f.widgets[i];
  for (size_t i = 0; i < f.widgets.size() && !first; ++i)
    if (f.widgets[i] && XtIsSensitive(f.widgets[i])) first = f.widgets[i];
  if (first) {
    XtVaSetValues(box, XmNinitialFocus, first, nullptr);
    XtAddCallback(box, XmNmapCallback, mapped, first);
  }
  XtManageChild(box);
  // take() writes into f.form, which is what is returned; the caller's form stays as it was.
  waitFor(parent, f.done);
  XtRemoveAllCallbacks(XtParent(box), XmNpopdownCallback);
  XtDestroyWidget(XtParent(box));
  // *button is written only for a real answer, so a cancel leaves the caller's variable unchanged.
  if (f.button < 0) return std::nullopt;
  if (button) *button = f.button;
  return f.form;
}

}  // namespace krv
