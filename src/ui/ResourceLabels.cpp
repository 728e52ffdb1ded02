#include "ui/ResourceLabels.h"

#include <X11/IntrinsicP.h>
#include <X11/Xresource.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace krv {

namespace {

// A widget's full name and class, from the widget up to the shell, as quarks.
struct ResourcePath {
  Widget top;  // a widget of the path, for its display and screen
  std::vector<XrmQuark> names, classes;
};

// The path of parent's child named childName of childClass (of parent itself when childName
// is null), which may not have been made yet.
ResourcePath resourcePath(Widget parent, const char* childName, WidgetClass childClass) {
  ResourcePath path{parent, {}, {}};
  if (childName) {
    path.names.push_back(XrmStringToQuark(childName));
    path.classes.push_back(XrmStringToQuark(childClass->core_class.class_name));
  }
  for (Widget p = parent; p; p = XtParent(p)) {
    path.names.push_back(XrmStringToQuark(XtName(p)));
    path.classes.push_back(XrmStringToQuark(XtClass(p)->core_class.class_name));
  }
  // The top of the path is the application shell: its name is the program's, its class the
  // application class (the shell widget class would not match "KRV*...").
  const char* appName = nullptr;
  const char* appClass = nullptr;
  XtGetApplicationNameAndClass(XtDisplay(parent), const_cast<char**>(&appName),
                               const_cast<char**>(&appClass));
  if (appClass) path.classes.back() = XrmStringToQuark(appClass);
  return path;
}

bool pathHasResource(const ResourcePath& path, const char* name, const char* cls) {
  std::vector<XrmQuark> nameList(path.names.rbegin(), path.names.rend());
  std::vector<XrmQuark> classList(path.classes.rbegin(), path.classes.rend());
  nameList.push_back(XrmStringToQuark(name));
  classList.push_back(XrmStringToQuark(cls));
  nameList.push_back(NULLQUARK);
  classList.push_back(NULLQUARK);
  XrmRepresentation type = NULLQUARK;
  XrmValue value{};
  return XrmQGetResource(XtScreenDatabase(XtScreen(path.top)), nameList.data(), classList.data(),
                         &type, &value) != 0;
}

}  // namespace

bool hasResource(Widget w, const char* name, const char* cls) {
  return pathHasResource(resourcePath(w, nullptr, nullptr), name, cls);
}

Widget createLabelled(const char* name, WidgetClass cls, Widget parent, const EntryText& text,
                      std::vector<Arg> args) {
  auto add = [&args](const char* resource, XtArgVal value) {
    Arg a;
    XtSetArg(a, const_cast<char*>(resource), value);
    args.push_back(a);
  };
  // The user's resources are looked up along the path the widget will have.
  std::optional<ResourcePath> path;
  if (text.userMayRelabel) path = resourcePath(parent, name, cls);
  XmString label = nullptr;
  if (!path || !pathHasResource(*path, XmNlabelString, XmCLabelString)) {
    label =
        XmStringGenerate(const_cast<char*>(text.label.c_str()), nullptr, XmCHARSET_TEXT, nullptr);
    add(XmNlabelString, reinterpret_cast<XtArgVal>(label));
  }
  if (text.mnemonic && (!path || !pathHasResource(*path, XmNmnemonic, XmCMnemonic)))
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
