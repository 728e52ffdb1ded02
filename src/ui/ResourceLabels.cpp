#include "ui/ResourceLabels.h"

#include <X11/IntrinsicP.h>
#include <X11/Xresource.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>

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

void showMenuIndicator(Widget toggle) {
  XtVaSetValues(toggle, XmNvisibleWhenOff, True, XmNindicatorOn, XmINDICATOR_CHECK_BOX, nullptr);
}

}  // namespace krv
