#include "ui/MainWindow.h"

#include <X11/cursorfont.h>
#include <Xm/CascadeB.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/MainW.h>
#include <Xm/Protocols.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Separator.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>

#include <algorithm>

#include "app/Preferences.h"
#include "project/MainCommands.h"
#include "project/RecentSystems.h"
#include "ui/Dialogs.h"
#include "ui/FormDialog.h"
#include "ui/ResourceLabels.h"
#include "ui/ViewOptionsDialog.h"

namespace krv {
namespace {

XmString makeString(const std::string& s) {
  return XmStringGenerate(const_cast<char*>(s.c_str()), nullptr, XmCHARSET_TEXT, nullptr);
}

void setLabel(Widget w, const std::string& text) {
  XmString s = makeString(text);
  XtVaSetValues(w, XmNlabelString, s, nullptr);
  XmStringFree(s);
}

// The window whose entries explain themselves, and the dispatcher it put itself in front of.
MainWindow* gExplaining = nullptr;
XtEventDispatchProc gPreviousEnterDispatcher = nullptr;

}  // namespace

// The status line: every finished line replaces the text shown.
class MainWindow::StatusLine final : public KWOutputStream {
 public:
  explicit StatusLine(Widget label) : label_(label) {}
  void append(std::string_view text) override { pending_.append(text); }
  void endLine(int) override { show(); }
  void clear() override { pending_.clear(); }
  void writeLine(std::string_view line) override {
    pending_.append(line);
    show();
  }

 private:
  void show() {
    setLabel(label_, pending_);
    pending_.clear();
    XmUpdateDisplay(label_);
  }
  Widget label_;
  std::string pending_;
};

MainWindow::MainWindow(Widget shell, CurrentSystem& current, CommandRegistry& commands,
                       KWOutputStream& log)
    : shell_(shell), current_(current), commands_(commands), driver_(current, *this) {
  main_ = XtVaCreateManagedWidget("mainWindow", xmMainWindowWidgetClass, shell_, nullptr);
  menuBar_ = XmCreateMenuBar(main_, const_cast<char*>("menuBar"), nullptr, 0);
  buildMenus();
  XtManageChild(menuBar_);
  toolBar_ = XtVaCreateWidget("quickButtons", xmRowColumnWidgetClass, main_, XmNorientation,
                              XmHORIZONTAL, nullptr);
  buildQuickButtons(toolBar_);
  tree_ = std::make_unique<TreeArea>(main_, current_.system(), current_.options().view);
  // While a system opens its rows can be looked at and scrolled, but the commands that a
  // selection or a row's menu would reach wait for the open to end.
  tree_->onSelect = [this](KRVNode* node) {
    if (opening_) return;
    current_.system().setSelectedNode(node);
    tree_->redraw();
    refresh();
  };
  tree_->onToggle = [this](KRVNode& node) {
    tree_->markRowsChanged();  // rows come or go under the node, wherever it is
    node.setExpanded(!node.expanded());
    refresh();
  };
  tree_->onPopup = [this](KRVNode& node, XEvent* event) {
    if (!opening_) showPopup(node, event);
  };
  tree_->onActivate = [this](KRVNode& node) {
    if (!opening_) activate(node);
  };
  statusArea_ = XtVaCreateManagedWidget("statusArea", xmFormWidgetClass, main_, nullptr);
  // Its width comes from the form: a label that asked for the width of every new text would
  // set the form negotiating with the window at each line.
  status_ = XtVaCreateManagedWidget(
      "statusLine", xmLabelWidgetClass, statusArea_, XmNalignment, XmALIGNMENT_BEGINNING,
      XmNrecomputeSize, False, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
      XmNtopAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM, nullptr);
  buildCancelButton();
  // A label whose text was never set shows its widget name; a blank also gives it a line's
  // height from the start.
  setLabel(status_, " ");
  statusLine_ = std::make_unique<StatusLine>(status_);
  XtVaSetValues(main_, XmNmenuBar, menuBar_, XmNcommandWindow, toolBar_, XmNworkWindow,
                tree_->widget(), XmNmessageWindow, statusArea_, nullptr);
  current_.setLog(&log);
  current_.setStatus(statusLine_.get());
  current_.setHasDisplay(true);
  current_.setWindowHooks(this);
  listener_ = commands_.addListener([this] {
    buildMenus();
    refresh();
  });
  guardListener_ = current_.guard().addListener([this] { guardChanged(); });
  Atom close = XmInternAtom(XtDisplay(shell_), const_cast<char*>("WM_DELETE_WINDOW"), False);
  XtVaSetValues(shell_, XmNdeleteResponse, XmDO_NOTHING, nullptr);
  XmAddWMProtocolCallback(shell_, close, closeCallback, this);
  answerPings();
  if (!gExplaining) {
    gExplaining = this;
    gPreviousEnterDispatcher =
        XtSetEventDispatcher(XtDisplay(shell_), EnterNotify, enterDispatcher);
  }
  viewChanged();
}

MainWindow* MainWindow::create(Widget shell, CurrentSystem& current, CommandRegistry& commands,
                               KWOutputStream& log) {
  auto* window = new MainWindow(shell, current, commands, log);
  // The drawing area goes before its ancestors, while the tree's widgets are still whole.
  XtAddCallback(window->tree_->drawingArea(), XmNdestroyCallback, destroyCallback, window);
  return window;
}

void MainWindow::destroyCallback(Widget, XtPointer data, XtPointer) {
  std::unique_ptr<MainWindow> window(static_cast<MainWindow*>(data));
}

MainWindow::~MainWindow() {
  if (openTask_ && loop_) loop_->removeIdle(openTask_);
  if (gExplaining == this) {
    XtSetEventDispatcher(XtDisplay(shell_), EnterNotify, gPreviousEnterDispatcher);
    gExplaining = nullptr;
  }
  commands_.removeListener(listener_);
  current_.guard().removeListener(guardListener_);
  logWindow_.reset();
  if (lockCursor_) XFreeCursor(XtDisplay(shell_), lockCursor_);
  current_.setStatus(nullptr);
  current_.setWindowHooks(nullptr);
  current_.setHasDisplay(false);
  tree_->close();
  // An open cut short by the end of the window leaves the system it replaced.
  if (opening_) current_.cancelOpen();
}

void MainWindow::realize() {
  XtRealizeWidget(shell_);
  XmProcessTraversal(tree_->drawingArea(), XmTRAVERSE_CURRENT);
  showLockCursor();
}

// While another tool holds the lock the window says by whom, shows the busy cursor, and the
// commands that would change the system are insensitive.
void MainWindow::guardChanged() {
  const std::string& owner = current_.guard().lockedBy();
  if (owner != lockedBy_) {
    statusLine_->writeLine(owner.empty() ? "Now unlocked by " + lockedBy_ : lockRefusal(owner));
    lockedBy_ = owner;
    showLockCursor();
  }
  refresh();
}

void MainWindow::showLockCursor() {
  if (!XtIsRealized(shell_)) return;
  Display* display = XtDisplay(shell_);
  if (current_.guard().locked()) {
    if (!lockCursor_) lockCursor_ = XCreateFontCursor(display, XC_watch);
    XDefineCursor(display, XtWindow(shell_), lockCursor_);
  } else {
    XUndefineCursor(display, XtWindow(shell_));
  }
  XFlush(display);
}

void MainWindow::showText(std::string_view title, std::string_view text) {
  auto it = std::find_if(textWindows_.begin(), textWindows_.end(),
                         [title](const auto& w) { return w.first == title; });
  if (it == textWindows_.end()) {
    textWindows_.emplace_back(std::string(title),
                              std::make_unique<TextWindow>(shell_, "helpText", std::string(title)));
    it = std::prev(textWindows_.end());
  }
  it->second->setText(text);
  it->second->scrollToTop();
  it->second->show();
}

void MainWindow::showInformation(std::string_view title, std::string_view text) {
  showMessage(shell_, std::string(title), std::string(text));
}

void MainWindow::showLog() {
  if (!logWindow_) logWindow_ = std::make_unique<LogWindow>(shell_);
  logWindow_->show();
}

MainWindow::Binding* MainWindow::bind(const std::string& command, bool popup) {
  for (const auto& b : bindings_)
    if (b->command == command && b->popup == popup) return b.get();
  bindings_.push_back(std::make_unique<Binding>(Binding{this, command, popup}));
  return bindings_.back().get();
}

void MainWindow::commandCallback(Widget, XtPointer data, XtPointer) {
  auto* b = static_cast<Binding*>(data);
  MainWindow* window = b->window;
  KRVNode* node = b->popup ? window->popupNode_ : window->current_.system().selectedNode();
  (void)window->commands_.run(b->command, {*window, node});
}

void MainWindow::closeCallback(Widget, XtPointer data, XtPointer) {
  static_cast<MainWindow*>(data)->run("exit");
}

void MainWindow::run(const std::string& command) {
  (void)commands_.run(command, {*this, current_.system().selectedNode()});
}

namespace {

// What a menu's entries show and do, as buildEntry makes them; a label that follows the state
// is brought up to date by refresh and does not count.
std::string entriesOf(const Menu& menu, const CommandRegistry& commands) {
  std::string out;
  for (const MenuItem& item : menu.items) {
    out += item.command + '\x1f' + item.label + '\x1f';
    if (const Command* c = commands.find(item.command))
      out += c->label + '\x1f' + c->accelerator + '\x1f' + c->widgetName() +
             (c->isToggle() ? "\x1ft" : "");
    out += '\x1e';
  }
  return out;
}

}  // namespace

// Built again from the registry each time it changes; Xt destroys the old widgets once the
// event that changed the registry has been handled. A change of one menu (the file history at
// the end of every open) builds that pull-down's entries again and leaves the rest of the bar,
// its widgets and its key grabs, as they are.
void MainWindow::buildMenus() {
  const std::vector<Menu>& menus = commands_.menus();
  const bool sameBar = std::equal(menus.begin(), menus.end(), menus_.begin(), menus_.end(),
                                  [](const Menu& m, const BuiltMenu& b) {
                                    return m.resource == b.resource && m.label == b.label;
                                  });
  explained_ = nullptr;
  if (!sameBar) {
    for (const BuiltMenu& b : menus_) {
      XtDestroyWidget(b.cascade);
      XtDestroyWidget(b.pulldown);
    }
    menus_.clear();
    entries_.clear();
  }
  for (size_t i = 0; i < menus.size(); ++i) {
    const Menu& menu = menus[i];
    std::string entries = entriesOf(menu, commands_);
    if (sameBar) {
      BuiltMenu& built = menus_[i];
      if (built.entries == entries) continue;
      WidgetList children = nullptr;
      Cardinal count = 0;
      XtVaGetValues(built.pulldown, XmNchildren, &children, XmNnumChildren, &count, nullptr);
      std::vector<Widget> old(children, children + count);
      for (Widget w : old) XtDestroyWidget(w);
      std::erase_if(entries_, [&built](const EntryWidget& e) { return e.menu == built.pulldown; });
      built.entries = std::move(entries);
      buildEntries(built.pulldown, menu);
      continue;
    }
    Widget pulldown = XmCreatePulldownMenu(
        menuBar_, const_cast<char*>((menu.resource + "Menu").c_str()), nullptr, 0);
    MenuLabel label = parseMenuLabel(menu.label);
    Arg sub;
    XtSetArg(sub, const_cast<char*>(XmNsubMenuId), pulldown);
    Widget cascade =
        createLabelled(menu.resource.c_str(), xmCascadeButtonWidgetClass, menuBar_,
                       {label.text, static_cast<KeySym>(label.mnemonic), {}, {}}, {sub});
    // Motif puts the help menu at the right end of the bar.
    if (menu.resource == "help") XtVaSetValues(menuBar_, XmNmenuHelpWidget, cascade, nullptr);
    menus_.push_back({menu.resource, menu.label, std::move(entries), cascade, pulldown});
    buildEntries(pulldown, menu);
  }
}

void MainWindow::buildEntries(Widget pulldown, const Menu& menu) {
  for (const MenuItem& item : menu.items) {
    Widget w = buildEntry(pulldown, item, false);
    if (!w) continue;
    const Command* command = commands_.find(item.command);
    std::string shown = item.label.empty() ? parseMenuLabel(command->menuLabel()).text : "";
    entries_.push_back({item.command, w, item.label.empty(), pulldown, std::move(shown)});
  }
}

Widget MainWindow::buildEntry(Widget menu, const MenuItem& item, bool popup) {
  const Command* command = commands_.find(item.command);
  if (!command) {
    XtVaCreateManagedWidget("separator", xmSeparatorWidgetClass, menu, nullptr);
    return nullptr;
  }
  MenuLabel label = parseMenuLabel(item.label.empty() ? command->menuLabel() : item.label);
  WidgetClass cls = command->isToggle() ? xmToggleButtonWidgetClass : xmPushButtonWidgetClass;
  Widget w = createLabelled(
      command->widgetName().c_str(), cls, menu,
      {label.text, static_cast<KeySym>(label.mnemonic), label.accelerator, label.accelText});
  if (command->isToggle()) showMenuIndicator(w);
  XtAddCallback(w, command->isToggle() ? XmNvalueChangedCallback : XmNactivateCallback,
                commandCallback, bind(item.command, popup));
  return w;
}

void MainWindow::buildQuickButtons(Widget bar) {
  for (const QuickButton& qb : commands_.quickButtons()) {
    QuickButtonMode mode = quickButtonMode(preferenceText("Trellisor*" + qb.name, "Show"));
    if (!mode.shown) continue;
    if (mode.spaceBefore)
      XtVaCreateManagedWidget("space", xmSeparatorWidgetClass, bar, XmNorientation, XmVERTICAL,
                              XmNseparatorType, XmNO_LINE, XmNwidth, 8, nullptr);
    Widget b = createLabelled(qb.name.c_str(), xmPushButtonWidgetClass, bar, {qb.label, 0, {}, {}});
    // The entry's general label, not the one it shows now ("Save (not needed)"). The tip is set
    // after creation: given at creation, Motif keeps the caller's string and frees it with the
    // button.
    const Command* command = commands_.find(qb.command);
    MenuLabel tip = parseMenuLabel(command ? command->label : std::string());
    if (!tip.text.empty()) {
      std::string accel = tip.accelText.empty() ? command->accelerator : tip.accelText;
      XmString s = makeString(tip.text + (accel.empty() ? "" : "  (" + accel + ")"));
      XtVaSetValues(b, XmNtoolTipString, s, nullptr);
      XmStringFree(s);
    }
    XtAddCallback(b, XmNactivateCallback, commandCallback, bind(qb.command, false));
    buttons_.emplace_back(qb.command, b);
  }
}

void MainWindow::showPopup(KRVNode& node, XEvent* event) {
  if (popup_) XtDestroyWidget(popup_);
  popupNode_ = &node;
  popup_ = XmCreatePopupMenu(tree_->drawingArea(), const_cast<char*>("rowMenu"), nullptr, 0);
  CommandContext context{*this, &node};
  for (const MenuItem& item : commands_.popup(node)) {
    Widget w = buildEntry(popup_, item, true);
    // Entries whose operation is not built yet are shown, not hidden.
    if (w) XtSetSensitive(w, commands_.sensitive(item.command, context));
  }
  XmMenuPosition(popup_, &event->xbutton);
  XtManageChild(popup_);
}

void MainWindow::refresh() {
  // A new entry of the file history builds the menu bar again, and that refreshes.
  if (updateRecentSystems(commands_, current_)) return;
  XtVaSetValues(shell_, XmNtitle, mainWindowTitle(current_).c_str(), nullptr);
  CommandContext context{*this, current_.system().selectedNode()};
  for (EntryWidget& e : entries_) {
    setSensitive(e.widget, commands_.sensitive(e.command, context));
    const Command* command = commands_.find(e.command);
    if (command && command->isToggle())
      XmToggleButtonSetState(e.widget, commands_.checked(e.command), False);
    if (command && e.ownLabel && command->currentLabel) {
      std::string text = parseMenuLabel(command->menuLabel()).text;
      if (text == e.shown) continue;
      setDefaultLabel(e.widget, text);
      e.shown = std::move(text);
    }
  }
  for (auto& [command, w] : buttons_) setSensitive(w, commands_.sensitive(command, context));
}

void MainWindow::setSensitive(Widget w, bool sensitive) {
  if (!sensitive && XtIsRealized(shell_) && XmGetFocusWidget(shell_) == w)
    XmProcessTraversal(tree_->drawingArea(), XmTRAVERSE_CURRENT);
  XtSetSensitive(w, sensitive);
}

Boolean MainWindow::enterDispatcher(XEvent* event) {
  if (gExplaining)
    gExplaining->explain(XtWindowToWidget(event->xcrossing.display, event->xcrossing.window));
  return gPreviousEnterDispatcher ? gPreviousEnterDispatcher(event) : False;
}

void MainWindow::explain(Widget entry) {
  if (entry == explained_) return;
  explained_ = entry;
  if (!entry) return;
  std::string command;
  for (const EntryWidget& e : entries_)
    if (e.widget == entry) command = e.command;
  for (const auto& [id, w] : buttons_)
    if (w == entry) command = id;
  if (command.empty()) return;
  if (XtIsSensitive(entry)) {
    const Command* c = commands_.find(command);
    if (c && !c->statusText.empty()) statusLine_->writeLine(c->statusText);
    return;
  }
  std::string why = commands_.whyInsensitive(command, {*this, current_.system().selectedNode()});
  if (!why.empty()) statusLine_->writeLine(why);
}

// A document opens with the first entry of its pop-up menu (Edit); a chapter, module or other
// row that holds rows opens or closes them.
void MainWindow::activate(KRVNode& node) {
  CommandContext context{*this, &node};
  if (!node.isFileNode()) {
    if (node.childCount() > 0) tree_->onToggle(node);
    return;
  }
  const std::vector<MenuItem>& items = commands_.popup(node);
  if (items.empty() || items.front().command.empty()) return;
  const std::string& command = items.front().command;
  if (!commands_.run(command, context)) {
    std::string why = commands_.whyInsensitive(command, context);
    if (!why.empty()) statusLine_->writeLine(why);
  }
}

void MainWindow::viewChanged() {
  const ViewOptions& view = current_.options().view;
  if (view.ShowToolBar)
    XtManageChild(toolBar_);
  else
    XtUnmanageChild(toolBar_);
  if (view.ShowStatusBar)
    XtManageChild(statusArea_);
  else
    XtUnmanageChild(statusArea_);
  tree_->viewChanged();
  refresh();
}

void MainWindow::openPath(const std::string& path) { (void)driver_.openPath(path); }

int MainWindow::ask(const Question& question) { return askQuestion(shell_, question); }

std::optional<std::string> MainWindow::askFileName(const std::string& title,
                                                   const std::string& directory,
                                                   const std::string& pattern) {
  return krv::askFileName(shell_, title, directory, pattern);
}

std::optional<std::string> MainWindow::askDirectory(const std::string& title,
                                                    const std::string& directory) {
  return krv::askFileName(shell_, title, directory, "*", true);
}

void MainWindow::showError(std::string_view title, std::string_view text) {
  krv::showError(shell_, std::string(title), std::string(text));
}

void MainWindow::showStatus(std::string_view text) { statusLine_->writeLine(text); }

// Mapping again also brings an iconified window back.
void MainWindow::raise() {
  if (XtIsRealized(shell_)) XMapRaised(XtDisplay(shell_), XtWindow(shell_));
}

// The forest is replaced: the rows are taken down first and built again once afterwards, so a
// whole system is laid out a single time.
void MainWindow::beginReplaceSystem() {
  popupNode_ = nullptr;
  tree_->beginUpdate();
  tree_->detachAll();
  tree_->setAttachOnAdd(false);
}

void MainWindow::endReplaceSystem() {
  tree_->setAttachOnAdd(true);
  tree_->attachAll();
  viewChanged();
  tree_->endUpdate();
}

std::optional<Form> MainWindow::fillForm(const Form& form, int* button) {
  return fillFormDialog(shell_, form, button);
}

std::optional<ViewOptions> MainWindow::editViewOptions(const ViewOptions& current) {
  return krv::editViewOptions(shell_, current);
}

WindowState MainWindow::currentWindowState() {
  WindowState state;
  Position x = 0, y = 0;
  Dimension w = 0, h = 0;
  XtVaGetValues(shell_, XmNwidth, &w, XmNheight, &h, nullptr);
  if (XtIsRealized(shell_)) XtTranslateCoords(shell_, 0, 0, &x, &y);
  state.mainWindow = WindowGeometry{x, y, w, h};
  return state;
}

void MainWindow::moveWindows(const WindowState& state) {
  if (!state.mainWindow) return;
  const WindowGeometry& g = *state.mainWindow;
  if (g.width <= 0 || g.height <= 0) return;
  XtVaSetValues(shell_, XmNx, static_cast<Position>(g.x), XmNy, static_cast<Position>(g.y),
                XmNwidth, static_cast<Dimension>(g.width), XmNheight,
                static_cast<Dimension>(g.height), nullptr);
}

}  // namespace krv
