/*
 * Builds Motif pulldown menus from ActionMenu tables and ties each push button to an
 * ActionBindings, whose static callback runs the entry's action by name through the window's run
 * function. bind gives out one Binding per distinct action name, so a menu entry and a quick
 * button for the same action share client data.
 */
#include "ui/ActionMenus.h"

#include <Xm/CascadeB.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Separator.h>
#include <Xm/Xm.h>

#include "project/CommandRegistry.h"
#include "ui/ResourceLabels.h"

namespace krv {
XtPointer ActionBindings::bind(const std::string& action) {
  for (const auto& b : bindings_)
    if (b->action == action) return b.get();
  // Each Binding sits on the heap, so pointers already given to Xt stay valid when the vector
  // grows.
  bindings_.push_back(std::make_unique<Binding>(Binding{this, action}));
  return bindings_.back().get();
}

void ActionBindings::callback(Widget, XtPointer data, XtPointer) {
  // data must be a pointer that bind returned from a living ActionBindings.
  auto* b = static_cast<Binding*>(data);
  b->owner->run_(b->action);
}

void buildActionMenus(Widget menuBar, std::span<const ActionMenu> menus, ActionBindings& bindings,
                      const std::function<bool(const char* action)>& offered) {
  for (const ActionMenu& m : menus) {
    // The pulldown is named after the resource, e.g. "file" gives "fileMenu"; the temporary string
    // lasts through the call.
    Widget pulldown = XmCreatePulldownMenu(
        menuBar, const_cast<char*>((std::string(m.resource) + "Menu").c_str()), nullptr, 0);
    MenuLabel title = parseMenuLabel(m.label);
    Arg sub;
    XtSetArg(sub, const_cast<char*>(XmNsubMenuId), pulldown);
    (void)createLabelled(m.resource, xmCascadeButtonWidgetClass, menuBar,
                         {title.text, static_cast<KeySym>(title.mnemonic), {}, {}, false}, {sub});
    for (const ActionEntry& e : m.entries) {
      // An empty action makes a separator and its label is ignored.
      if (!*e.action) {
        XtVaCreateManagedWidget("separator", xmSeparatorWidgetClass, pulldown, nullptr);
        continue;
      }
      MenuLabel label = parseMenuLabel(e.label);
      // The label says "Del"; the key is Delete.
      std::string accelerator = label.accelText == "Del" ? "<Key>Delete" : label.accelerator;
      std::vector<Arg> args;
      // Without offered no XmNsensitive is set, so every button keeps Motif's default.
      if (offered) {
        Arg sensitive;
        XtSetArg(sensitive, const_cast<char*>(XmNsensitive), offered(e.action) ? True : False);
        args.push_back(sensitive);
      }
      Widget w = createLabelled(
          e.action, xmPushButtonWidgetClass, pulldown,
          {label.text, static_cast<KeySym>(label.mnemonic), accelerator, label.accelText, false},
          std::move(args));
      XtAddCallback(w, XmNactivateCallback, ActionBindings::callback, bindings.bind(e.action));
    }
  }
}

}  // namespace krv
