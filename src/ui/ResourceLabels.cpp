#include "ui/ResourceLabels.h"

#include <X11/IntrinsicP.h>
#include <X11/Xresource.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>

#include <algorithm>
#include <vector>

namespace krv {

bool hasResource(Widget w, const char* name, const char* cls) {
  std::vector<XrmQuark> names, classes;
  for (Widget p = w; p; p = XtParent(p)) {
    names.push_back(XrmStringToQuark(XtName(p)));
    classes.push_back(XrmStringToQuark(XtClass(p)->core_class.class_name));
  }
  // The top of the path is the application shell: its name is the program's, its class the
  // application class (the shell widget class would not match "KRV*...").
  const char* appName = nullptr;
  const char* appClass = nullptr;
  XtGetApplicationNameAndClass(XtDisplay(w), const_cast<char**>(&appName),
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
  return XrmQGetResource(XtScreenDatabase(XtScreen(w)), nameList.data(), classList.data(), &type,
                         &value) != 0;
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
