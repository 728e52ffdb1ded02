#include "ui/ResourceLabels.h"

#include <X11/IntrinsicP.h>
#include <X11/Xresource.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>

#include <algorithm>
#include <vector>

namespace krv {

namespace {

// Looks name (class cls) up along a widget path given from the widget up to the shell.
bool pathHasResource(Widget top, std::vector<XrmQuark> names, std::vector<XrmQuark> classes,
                     const char* name, const char* cls) {
  // The top of the path is the application shell: its name is the program's, its class the
  // application class (the shell widget class would not match "KRV*...").
  const char* appName = nullptr;
  const char* appClass = nullptr;
  XtGetApplicationNameAndClass(XtDisplay(top), const_cast<char**>(&appName),
                               const_cast<char**>(&appClass));
  if (appClass) classes.back() = XrmStringToQuark(appClass);
  std::vector<XrmQuark> nameList(names.rbegin(), names.rend());
  std::vector<XrmQuark> classList(classes.rbegin(), classes.rend());
  nameList.push_back(XrmStringToQuark(name));
  classList.push_back(XrmStringToQuark(cls));
  nameList.push_back(NULLQUARK);
  classList.push_back(NULLQUARK);
  XrmRepresentation type = NULLQUARK;
  XrmValue value{};
  return XrmQGetResource(XtScreenDatabase(XtScreen(top)), nameList.data(), classList.data(), &type,
                         &value) != 0;
}

bool childHasResource(Widget parent, const char* childName, WidgetClass childClass,
                      const char* name, const char* cls) {
  std::vector<XrmQuark> names, classes;
  if (childName) {
    names.push_back(XrmStringToQuark(childName));
    classes.push_back(XrmStringToQuark(childClass->core_class.class_name));
  }
  for (Widget p = parent; p; p = XtParent(p)) {
    names.push_back(XrmStringToQuark(XtName(p)));
    classes.push_back(XrmStringToQuark(XtClass(p)->core_class.class_name));
  }
  return pathHasResource(parent, std::move(names), std::move(classes), name, cls);
}

}  // namespace

bool hasResource(Widget w, const char* name, const char* cls) {
  return childHasResource(w, nullptr, nullptr, name, cls);
}

Widget createLabelled(const char* name, WidgetClass cls, Widget parent, const EntryText& text,
                      std::vector<Arg> args) {
  auto add = [&args](const char* resource, XtArgVal value) {
    Arg a;
    XtSetArg(a, const_cast<char*>(resource), value);
    args.push_back(a);
  };
  XmString label = nullptr;
  if (!text.userMayRelabel ||
      !childHasResource(parent, name, cls, XmNlabelString, XmCLabelString)) {
    label =
        XmStringGenerate(const_cast<char*>(text.label.c_str()), nullptr, XmCHARSET_TEXT, nullptr);
    add(XmNlabelString, reinterpret_cast<XtArgVal>(label));
  }
  if (text.mnemonic &&
      (!text.userMayRelabel || !childHasResource(parent, name, cls, XmNmnemonic, XmCMnemonic)))
    add(XmNmnemonic, static_cast<XtArgVal>(text.mnemonic));
  XmString accelText = nullptr;
  if (!text.accelerator.empty()) {
    accelText = XmStringGenerate(const_cast<char*>(text.accelText.c_str()), nullptr, XmCHARSET_TEXT,
                                 nullptr);
    add(XmNaccelerator, reinterpret_cast<XtArgVal>(text.accelerator.c_str()));
    add(XmNacceleratorText, reinterpret_cast<XtArgVal>(accelText));
  }
  Widget w =
      XtCreateManagedWidget(name, cls, parent, args.data(), static_cast<Cardinal>(args.size()));
  if (label) XmStringFree(label);
  if (accelText) XmStringFree(accelText);
  return w;
}

void setDefaultLabel(Widget w, const std::string& text, KeySym mnemonic) {
  if (!hasResource(w, XmNlabelString, XmCLabelString)) {
    XmString s =
        XmStringGenerate(const_cast<char*>(text.c_str()), nullptr, XmCHARSET_TEXT, nullptr);
    XtVaSetValues(w, XmNlabelString, s, nullptr);
    XmStringFree(s);
  }
  if (mnemonic && !hasResource(w, XmNmnemonic, XmCMnemonic))
    XtVaSetValues(w, XmNmnemonic, mnemonic, nullptr);
}

namespace {

// The height of one line of w's label in w's font; 0 when it has no text.
Dimension lineHeight(Widget w) {
  XmRenderTable fonts = nullptr;
  XmString label = nullptr;
  XtVaGetValues(w, XmNrenderTable, &fonts, XmNlabelString, &label, nullptr);
  Dimension height = 0;
  if (fonts && label) {
    int lines = std::max(1, XmStringLineCount(label));
    height = static_cast<Dimension>(XmStringHeight(fonts, label) / lines);
  }
  if (label) XmStringFree(label);  // getting the label gives a copy
  return height;
}

}  // namespace

void showMenuIndicator(Widget toggle) {
  XtVaSetValues(toggle, XmNvisibleWhenOff, True, XmNindicatorOn, XmINDICATOR_CHECK_BOX, nullptr);
  // Motif draws a box in a menu two thirds of a line high, smaller than beside a toggle in a
  // dialog and hard to read at a large font; ours is as high as a line of the entry's text.
  Dimension height = lineHeight(toggle);
  if (height == 0) return;
  // A size given after creation also adds room above and below as outside a menu, which would
  // make these entries taller than their neighbours; a box as high as the line needs none.
  Dimension top = 0, bottom = 0;
  XtVaGetValues(toggle, XmNmarginTop, &top, XmNmarginBottom, &bottom, nullptr);
  XtVaSetValues(toggle, XmNindicatorSize, height, nullptr);
  XtVaSetValues(toggle, XmNmarginTop, top, XmNmarginBottom, bottom, nullptr);
}

}  // namespace krv
