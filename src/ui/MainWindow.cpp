#include "ui/MainWindow.h"

#include <Xm/CascadeB.h>
#include <Xm/Label.h>
#include <Xm/MainW.h>
#include <Xm/Protocols.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Separator.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>

#include "app/Preferences.h"
#include "ui/Dialogs.h"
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

MainWindow::MainWindow(Widget shell, Application& app, CurrentSystem& current)
    : shell_(shell), app_(app), current_(current), driver_(current, *this) {
  main_ = XtVaCreateManagedWidget("mainWindow", xmMainWindowWidgetClass, shell_, nullptr);
  Widget menuBar = XmCreateMenuBar(main_, const_cast<char*>("menuBar"), nullptr, 0);
  buildMenus(menuBar);
  XtManageChild(menuBar);
  toolBar_ = XtVaCreateWidget("quickButtons", xmRowColumnWidgetClass, main_, XmNorientation,
                              XmHORIZONTAL, nullptr);
  buildQuickButtons(toolBar_);
  tree_ = std::make_unique<TreeArea>(main_, current_.system(), current_.options().view);
  tree_->onSelect = [this](KRVNode* node) {
    current_.system().setSelectedNode(node);
    tree_->redraw();
    refresh();
  };
  tree_->onToggle = [this](KRVNode& node) {
    node.setExpanded(!node.expanded());
    refresh();
  };
  tree_->onPopup = [this](KRVNode& node, XEvent* event) { showPopup(node, event); };
  status_ = XtVaCreateManagedWidget("statusLine", xmLabelWidgetClass, main_, XmNalignment,
                                    XmALIGNMENT_BEGINNING, nullptr);
  statusLine_ = std::make_unique<StatusLine>(status_);
  XtVaSetValues(main_, XmNmenuBar, menuBar, XmNcommandWindow, toolBar_, XmNworkWindow,
                tree_->widget(), XmNmessageWindow, status_, nullptr);
  current_.setLog(&app_.appLog());
  current_.setStatus(statusLine_.get());
  current_.setHasDisplay(true);
  current_.setWindowHooks(this);
  Atom close = XmInternAtom(XtDisplay(shell_), const_cast<char*>("WM_DELETE_WINDOW"), False);
  XtVaSetValues(shell_, XmNdeleteResponse, XmDO_NOTHING, nullptr);
  XmAddWMProtocolCallback(shell_, close, closeCallback, this);
  viewChanged();
}

MainWindow* MainWindow::create(Widget shell, Application& app, CurrentSystem& current) {
  auto* window = new MainWindow(shell, app, current);
  // The drawing area goes before its ancestors, while the tree's widgets are still whole.
  XtAddCallback(window->tree_->drawingArea(), XmNdestroyCallback, destroyCallback, window);
  return window;
}

void MainWindow::destroyCallback(Widget, XtPointer data, XtPointer) {
  std::unique_ptr<MainWindow> window(static_cast<MainWindow*>(data));
}

MainWindow::~MainWindow() {
  current_.setStatus(nullptr);
  current_.setWindowHooks(nullptr);
  current_.setHasDisplay(false);
  tree_->close();
}

void MainWindow::realize() {
  XtRealizeWidget(shell_);
  XmProcessTraversal(tree_->drawingArea(), XmTRAVERSE_CURRENT);
}

// One binding per command, shared by its menu entry, quick button and pop-up entries, so that
// pop-up menus built again and again add nothing.
MainWindow::Binding* MainWindow::bind(MainCommand command) {
  for (const auto& b : bindings_)
    if (b->command == command) return b.get();
  bindings_.push_back(std::make_unique<Binding>(Binding{this, command}));
  return bindings_.back().get();
}

void MainWindow::commandCallback(Widget, XtPointer data, XtPointer) {
  auto* b = static_cast<Binding*>(data);
  b->window->run(b->command);
}

void MainWindow::closeCallback(Widget, XtPointer data, XtPointer) {
  static_cast<MainWindow*>(data)->run(MainCommand::kExit);
}

void MainWindow::buildMenus(Widget menuBar) {
  for (const MenuTable& table : mainMenus()) {
    std::string name(table.resource);
    Widget pulldown =
        XmCreatePulldownMenu(menuBar, const_cast<char*>((name + "Menu").c_str()), nullptr, 0);
    MenuLabel label = parseMenuLabel(table.label);
    Widget cascade = XtVaCreateManagedWidget(name.c_str(), xmCascadeButtonWidgetClass, menuBar,
                                             XmNsubMenuId, pulldown, XmNmnemonic,
                                             static_cast<KeySym>(label.mnemonic), nullptr);
    setLabel(cascade, label.text);
    for (const MenuEntry& entry : table.entries) {
      Widget w = buildEntry(pulldown, entry);
      if (w) entries_.push_back({&entry, w});
    }
  }
}

Widget MainWindow::buildEntry(Widget menu, const MenuEntry& entry) {
  std::string name(entry.resource);
  if (entry.command == MainCommand::kNone) {
    XtVaCreateManagedWidget(name.c_str(), xmSeparatorWidgetClass, menu, nullptr);
    return nullptr;
  }
  MenuLabel label = parseMenuLabel(entry.label);
  WidgetClass cls = entry.toggle ? xmToggleButtonWidgetClass : xmPushButtonWidgetClass;
  Widget w = XtVaCreateManagedWidget(name.c_str(), cls, menu, XmNmnemonic,
                                     static_cast<KeySym>(label.mnemonic), nullptr);
  setLabel(w, label.text);
  if (!label.accelerator.empty()) {
    XmString accelText = makeString(label.accelText);
    XtVaSetValues(w, XmNaccelerator, label.accelerator.c_str(), XmNacceleratorText, accelText,
                  nullptr);
    XmStringFree(accelText);
  }
  XtAddCallback(w, entry.toggle ? XmNvalueChangedCallback : XmNactivateCallback, commandCallback,
                bind(entry.command));
  return w;
}

void MainWindow::buildQuickButtons(Widget bar) {
  for (const QuickButton& qb : quickButtons()) {
    std::string name(qb.name);
    QuickButtonMode mode = quickButtonMode(preferenceText("Trellisor*" + name, "Show"));
    if (!mode.shown) continue;
    if (mode.spaceBefore)
      XtVaCreateManagedWidget("space", xmSeparatorWidgetClass, bar, XmNorientation, XmVERTICAL,
                              XmNseparatorType, XmNO_LINE, XmNwidth, 8, nullptr);
    Widget b = XtVaCreateManagedWidget(name.c_str(), xmPushButtonWidgetClass, bar, nullptr);
    setLabel(b, std::string(qb.label));
    XtAddCallback(b, XmNactivateCallback, commandCallback, bind(qb.command));
    buttons_.emplace_back(qb.command, b);
  }
}

void MainWindow::showPopup(KRVNode& node, XEvent* event) {
  if (popup_) XtDestroyWidget(popup_);
  popup_ = XmCreatePopupMenu(tree_->drawingArea(), const_cast<char*>("rowMenu"), nullptr, 0);
  CommandState state{&node, current_.isModified(), current_.options().view.Scale};
  for (const MenuEntry& entry : popupEntries(node)) {
    Widget w = buildEntry(popup_, entry);
    // Entries whose operation this window does not offer yet are shown, not hidden.
    if (w) XtSetSensitive(w, commandSensitive(entry.command, state));
  }
  XmMenuPosition(popup_, &event->xbutton);
  XtManageChild(popup_);
}

void MainWindow::refresh() {
  XtVaSetValues(shell_, XmNtitle, mainWindowTitle(current_).c_str(), nullptr);
  const ViewOptions& view = current_.options().view;
  CommandState state{current_.system().selectedNode(), current_.isModified(), view.Scale};
  for (const EntryWidget& e : entries_) {
    XtSetSensitive(e.widget, commandSensitive(e.entry->command, state));
    if (e.entry->toggle)
      XmToggleButtonSetState(e.widget, toggleState(e.entry->command, view), False);
    if (e.entry->command == MainCommand::kSave)
      setLabel(e.widget, parseMenuLabel(entryLabel(*e.entry, current_)).text);
  }
  for (auto& [command, w] : buttons_) XtSetSensitive(w, commandSensitive(command, state));
}

void MainWindow::viewChanged() {
  const ViewOptions& view = current_.options().view;
  if (view.ShowToolBar)
    XtManageChild(toolBar_);
  else
    XtUnmanageChild(toolBar_);
  if (view.ShowStatusBar)
    XtManageChild(status_);
  else
    XtUnmanageChild(status_);
  tree_->viewChanged();
  refresh();
}

void MainWindow::run(MainCommand command) {
  ViewOptions& view = current_.options().view;
  KRVNode* selected = current_.system().selectedNode();
  switch (command) {
    case MainCommand::kNew:
      (void)driver_.newSystem();
      break;
    case MainCommand::kOpen:
      (void)driver_.open();
      break;
    case MainCommand::kSave:
      (void)driver_.save();
      break;
    case MainCommand::kSaveAs:
      (void)driver_.saveAs();
      break;
    case MainCommand::kSaveForViewing:
      (void)driver_.saveForViewing();
      break;
    case MainCommand::kExit:
      if (driver_.exit()) app_.quitRequest(1);
      break;
    case MainCommand::kExpand:
    case MainCommand::kCollapse:
      if (selected) selected->setExpanded(command == MainCommand::kExpand);
      break;
    case MainCommand::kTogglePages:
    case MainCommand::kToggleTypeNames:
    case MainCommand::kTreeRepresentation:
    case MainCommand::kZoomIn:
    case MainCommand::kZoomOut:
      if (changeView(current_, command)) viewChanged();
      break;
    case MainCommand::kViewOptions: {
      auto edited = editViewOptions(view);
      if (edited && !(*edited == view)) {
        view = *edited;
        current_.setModified(true);
        viewChanged();
      }
      break;
    }
    default:
      break;  // not offered: the widgets are insensitive
  }
  refresh();
}

void MainWindow::openPath(const std::string& path) { (void)driver_.openPath(path); }

int MainWindow::ask(const Question& question) { return askQuestion(shell_, question); }

std::optional<std::string> MainWindow::askFileName(const std::string& title,
                                                   const std::string& directory,
                                                   const std::string& pattern) {
  return krv::askFileName(shell_, title, directory, pattern);
}

void MainWindow::showError(std::string_view title, std::string_view text) {
  krv::showError(shell_, std::string(title), std::string(text));
}

void MainWindow::showStatus(std::string_view text) { statusLine_->writeLine(text); }

void MainWindow::raise() {
  XtPopup(shell_, XtGrabNone);
  if (XtIsRealized(shell_)) XMapRaised(XtDisplay(shell_), XtWindow(shell_));
}

// The forest is replaced: the rows are taken down first and built again once afterwards, so a
// whole system is laid out a single time.
void MainWindow::beginReplaceSystem() {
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
