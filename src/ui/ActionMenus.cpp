#include "ui/ActionMenus.h"

#include <Xm/CascadeB.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Separator.h>
#include <Xm/Xm.h>

#include "project/CommandRegistry.h"

namespace krv {
namespace {

void setLabel(Widget w, const std::string& text) {
  XmString s = XmStringGenerate(const_cast<char*>(text.c_str()), nullptr, XmCHARSET_TEXT, nullptr);
  XtVaSetValues(w, XmNlabelString, s, nullptr);
  XmStringFree(s);
}

}  // namespace

XtPointer ActionBindings::bind(const std::string& action) {
  for (const auto& b : bindings_)
    if (b->action == action) return b.get();
  bindings_.push_back(std::make_unique<Binding>(Binding{this, action}));
  return bindings_.back().get();
}

void ActionBindings::callback(Widget, XtPointer data, XtPointer) {
  auto* b = static_cast<Binding*>(data);
  b->owner->run_(b->action);
}

void buildActionMenus(Widget menuBar, std::span<const ActionMenu> menus, ActionBindings& bindings,
                      const std::function<bool(const char* action)>& offered) {
  for (const ActionMenu& m : menus) {
    Widget pulldown = XmCreatePulldownMenu(
        menuBar, const_cast<char*>((std::string(m.resource) + "Menu").c_str()), nullptr, 0);
    MenuLabel title = parseMenuLabel(m.label);
    Widget cascade = XtVaCreateManagedWidget(m.resource, xmCascadeButtonWidgetClass, menuBar,
                                             XmNsubMenuId, pulldown, XmNmnemonic,
                                             static_cast<KeySym>(title.mnemonic), nullptr);
    setLabel(cascade, title.text);
    for (const ActionEntry& e : m.entries) {
      if (!*e.action) {
        XtVaCreateManagedWidget("separator", xmSeparatorWidgetClass, pulldown, nullptr);
        continue;
      }
      MenuLabel label = parseMenuLabel(e.label);
      Widget w = XtVaCreateManagedWidget(e.action, xmPushButtonWidgetClass, pulldown, XmNmnemonic,
                                         static_cast<KeySym>(label.mnemonic), nullptr);
      setLabel(w, label.text);
      // The label says "Del"; the key is Delete.
      std::string accelerator = label.accelText == "Del" ? "<Key>Delete" : label.accelerator;
      if (!accelerator.empty()) {
        XmString accelText = XmStringGenerate(const_cast<char*>(label.accelText.c_str()), nullptr,
                                              XmCHARSET_TEXT, nullptr);
        XtVaSetValues(w, XmNaccelerator, accelerator.c_str(), XmNacceleratorText, accelText,
                      nullptr);
        XmStringFree(accelText);
      }
      XtAddCallback(w, XmNactivateCallback, ActionBindings::callback, bindings.bind(e.action));
      if (offered) XtSetSensitive(w, offered(e.action));
    }
  }
}

}  // namespace krv
