/*
 * Runs the Link Manager window: a Motif main window with menus, a tool bar, a list of link view
 * rows and a status line, all driven by named actions. Menu items, tool buttons, the list's
 * default action and the window manager's close all reach runAction through ActionBindings, and
 * runAction dispatches by name to one method per command. refresh() rebuilds rows_ from the link
 * manager, hides rows under collapsed documents and keeps the list's scroll and selection
 * positions. Dialogs run the event loop, so a method that holds an endpoint or link across a
 * dialog looks it up again before using it.
 */
#include "ui/LinkWindow.h"

#include <X11/Shell.h>
#include <Xm/CascadeB.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/MainW.h>
#include <Xm/Protocols.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Separator.h>
#include <Xm/Xm.h>

#include <algorithm>

#include "app/AtomicFile.h"
#include "links/EndpointLineForm.h"
#include "links/LinkChecks.h"
#include "links/LinkReviews.h"
#include "links/LinksSection.h"
#include "project/CommandRegistry.h"
#include "project/requests/LinkRequests.h"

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

// Each item pairs a menu label with the action name runAction dispatches on; buildActionMenus
// reads the labels and the empty pairs.
const ActionMenu kMenus[] = {
    {"&File", "file", {{"&Save List...", "savelist"}, {"", ""}, {"&Close", "close"}}},
    {"&Edit",
     "edit",
     {{"&Create Link...", "create"},
      {"&Link Details...", "linkdetails"},
      {"", ""},
      {"&Replace Endpoint...", "replaceendpoint"},
      {"Replace E&ntity...", "replaceentity"},
      {"&Highlight Endpoint", "highlightendpoint"},
      {"Highlight En&tity", "highlightentity"},
      {"", ""},
      {"Re&view Link", "review"},
      {"Cl&ear Link\tDel", "clearlink"}}},
    {"&View",
     "view",
     {{"E&xpand", "expand"},
      {"C&ollapse", "collapse"},
      {"Ex&pand Substructure", "expandsub"},
      {"", ""},
      {"&Filter...", "filter"},
      {"&Endpoint Options...", "endpointoptions"},
      {"&Link Options...", "linkoptions"},
      {"&Window Options...", "windowoptions"}}},
    {"&Tools",
     "tools",
     {{"&Show in Editor\tCtrl+E", "showineditor"},
      {"&Traverse\tCtrl+T", "traverse"},
      {"Check &Endpoints...", "check"},
      {"&Consistency Check...", "consistency"}}},
};

struct ToolButton {
  const char* label;
  const char* action;
};
// Each button is named after its action and runs it through the same bindings as the menus.
const ToolButton kToolButtons[] = {{"Create Link", "create"}, {"Details", "linkdetails"},
                                   {"Show", "showineditor"},  {"Traverse", "traverse"},
                                   {"Review", "review"},      {"Filter", "filter"}};

// The window installLinkWindow made, reached by the opener and listener lambdas, which capture
// nothing; it is null until a window is installed.
LinkWindow*& installed() {
  static LinkWindow* window = nullptr;
  return window;
}

FormField toggle(const std::string& label, bool on) {
  FormField f;
  f.kind = FormField::Kind::kToggle;
  f.label = label;
  f.on = on;
  return f;
}

// Leaves kind at FormField's default; the callers here use it for text fields.
FormField text(const std::string& label, const std::string& value) {
  FormField f;
  f.label = label;
  f.text = value;
  return f;
}

FormField choice(const std::string& label, std::vector<std::string> choices) {
  FormField f;
  f.kind = FormField::Kind::kChoice;
  f.label = label;
  f.choices = std::move(choices);
  return f;
}

// A dialog runs the event loop, where requests of other tools may change the model: what was
// picked before it is looked for again afterwards.
bool endpointAlive(const LinkEndpoint* e) {
  // Compares addresses only, so a pointer to an endpoint that is gone is never dereferenced here.
  for (const auto& own : linkManager().model().endpoints())
    if (own.get() == e) return true;
  return false;
}

bool linkAlive(const Link* l) {
  for (const auto& own : linkManager().model().links())
    if (own.get() == l) return true;
  return false;
}

// One indented label per endpoint; an empty list gives an empty string, which consistencyCheck
// tests to know nothing was found.
std::string lines(const std::vector<LinkEndpoint*>& endpoints) {
  std::string out;
  for (const LinkEndpoint* e : endpoints) out += "  " + endpointLabel(*e) + "\n";
  return out;
}

}  // namespace

// Builds the shell and its main window. The window manager's close runs the close action, which
// only pops the shell down, so showing it again keeps the filter, options and collapsed documents.
LinkWindow::LinkWindow(Widget parent, RequestContext& context) : c_(context) {
  // XmDO_NOTHING: a close by the window manager goes to the bound close action instead of
  // destroying the shell.
  shell_ = XtVaCreatePopupShell("LinkWindow", topLevelShellWidgetClass, parent, XmNtitle,
                                "Link Manager", XmNiconName, "Link Manager", XmNdeleteResponse,
                                XmDO_NOTHING, XmNwidth, 640, XmNheight, 420, nullptr);
  XtAddCallback(shell_, XmNdestroyCallback, destroyedCallback, this);
  Atom deleteWindow = XmInternAtom(XtDisplay(shell_), const_cast<char*>("WM_DELETE_WINDOW"), False);
  XmAddWMProtocolCallback(shell_, deleteWindow, ActionBindings::callback, bindings_.bind("close"));
  Widget main = XtVaCreateManagedWidget("linkManager", xmMainWindowWidgetClass, shell_, nullptr);
  Widget menuBar = XmCreateMenuBar(main, const_cast<char*>("menuBar"), nullptr, 0);
  buildMenus(menuBar);
  XtManageChild(menuBar);
  toolBar_ = XtVaCreateWidget("toolBar", xmRowColumnWidgetClass, main, XmNorientation, XmHORIZONTAL,
                              nullptr);
  buildToolBar(toolBar_);
  XtManageChild(toolBar_);
  Arg args[3];
  int n = 0;
  // Browse selection keeps at most one row selected, which is the position selectedRow and refresh
  // read.
  XtSetArg(args[n], XmNselectionPolicy, XmBROWSE_SELECT), ++n;
  XtSetArg(args[n], XmNvisibleItemCount, 16), ++n;
  XtSetArg(args[n], XmNscrollBarDisplayPolicy, XmSTATIC), ++n;
  list_ = XmCreateScrolledList(main, const_cast<char*>("links"), args, n);
  XtAddCallback(list_, XmNdefaultActionCallback, ActionBindings::callback,
                bindings_.bind("toggle"));
  XtManageChild(list_);
  status_ = XtVaCreateManagedWidget("statusLine", xmLabelWidgetClass, main, XmNalignment,
                                    XmALIGNMENT_BEGINNING, nullptr);
  setLabel(status_, " ");
  // XmCreateScrolledList returns the list inside a scrolled window, so that parent is the one set
  // as the work window.
  XtVaSetValues(main, XmNmenuBar, menuBar, XmNcommandWindow, toolBar_, XmNworkWindow,
                XtParent(list_), XmNmessageWindow, status_, nullptr);
}

// Removes destroyedCallback first, so destroying the shell does not write into this object while
// it is being destroyed.
LinkWindow::~LinkWindow() {
  if (shell_) {
    XtRemoveCallback(shell_, XmNdestroyCallback, destroyedCallback, this);
    XtDestroyWidget(shell_);
  }
}

// Xt destroys the children along with the shell, so all four widget pointers are cleared together;
// show, refresh, status and rebuild test them before use.
void LinkWindow::destroyedCallback(Widget, XtPointer data, XtPointer) {
  auto* w = static_cast<LinkWindow*>(data);
  w->shell_ = w->list_ = w->toolBar_ = w->status_ = nullptr;
}

void LinkWindow::buildMenus(Widget menuBar) { buildActionMenus(menuBar, kMenus, bindings_); }

void LinkWindow::buildToolBar(Widget bar) {
  for (const ToolButton& b : kToolButtons) {
    Widget w = XtVaCreateManagedWidget(b.action, xmPushButtonWidgetClass, bar, nullptr);
    setLabel(w, b.label);
    XtAddCallback(w, XmNactivateCallback, ActionBindings::callback, bindings_.bind(b.action));
  }
}

// Refreshes first so the list is current when it appears. On a shell that is already realized it
// also raises the window, so showing an open window brings it to the front.
void LinkWindow::show() {
  if (!shell_) return;
  refresh();
  XtPopup(shell_, XtGrabNone);
  if (XtIsRealized(shell_)) XMapRaised(XtDisplay(shell_), XtWindow(shell_));
  (void)XmProcessTraversal(list_, XmTRAVERSE_CURRENT);
}

// One entry per document of the current system that has a file, in the system's order. The name is
// what the filter and consistency dialogs show; the full path from endpointPaths is what they
// store.
std::vector<LinkViewDocument> LinkWindow::documents() const {
  std::vector<LinkViewDocument> docs;
  const EndpointPaths paths = endpointPaths(c_.current.system());
  for (OFileNode* node : documentsInOrder(c_.current.system()))
    if (!node->fileName().empty()) docs.push_back({node->name(), paths.full(node->fileName())});
  return docs;
}

// Keeps the list's view across the rebuild. It reads the top position and the first selected
// position (1-based, 0 when none) before refilling, then restores both, limited to the new count.
// For example, with row 8 selected and 5 rows left after a collapse, row 5 is selected; with
// nothing selected, row 1 is.
void LinkWindow::refresh() {
  // Drops highlighted_ once the model no longer holds it, even when the list is gone.
  if (highlighted_ && !endpointAlive(highlighted_)) highlighted_ = nullptr;
  if (!list_) return;
  int top = 0, selected = 0;
  int* positions = nullptr;
  int count = 0;
  XtVaGetValues(list_, XmNtopItemPosition, &top, nullptr);
  if (XmListGetSelectedPos(list_, &positions, &count) && count > 0) selected = positions[0];
  XtFree(reinterpret_cast<char*>(positions));
  rows_ = buildLinkView(linkManager(), documents(), filter_, options_);
  shownRows_.clear();
  // Each document row sets under, which hides the rows after it up to the next document row;
  // document rows themselves are always listed.
  bool under = false;
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].kind == LinkViewRow::Kind::kDocument)
      under = collapsed_.count(rows_[i].text) > 0;
    else if (under)
      continue;
    shownRows_.push_back(i);
  }
  XmListDeleteAllItems(list_);
  for (size_t i : shownRows_) {
    const LinkViewRow& r = rows_[i];
    // Three spaces per depth level. A document row gets "+ " when collapsed and "- " when open,
    // and the highlighted endpoint's row gets "* ".
    std::string line(static_cast<size_t>(r.depth) * 3, ' ');
    if (r.kind == LinkViewRow::Kind::kDocument) line += collapsed_.count(r.text) ? "+ " : "- ";
    if (r.endpoint && r.endpoint == highlighted_ && r.kind == LinkViewRow::Kind::kEndpoint)
      line += "* ";
    line += r.text;
    XmString s = makeString(line);
    XmListAddItemUnselected(list_, s, 0);
    XmStringFree(s);
  }
  // shownRows_[k] is the index in rows_ of list item k + 1, which selectedRow and saveList rely
  // on.
  const int items = static_cast<int>(shownRows_.size());
  if (items > 0) {
    // XmListSetPos puts that item at the top; min keeps it within the new item count.
    if (top > 0) XmListSetPos(list_, std::min(top, items));
    XmListSelectPos(list_, std::clamp(selected, 1, items), False);
  }
  size_t suspect = 0;
  // Counts every link in current.links(), whether or not the filter shows it.
  for (const auto& l : c_.current.links().links()) suspect += l->suspect ? 1 : 0;
  status(std::to_string(c_.current.links().links().size()) + " links, " + std::to_string(suspect) +
         " suspect");
}

// Puts the message on screen with XmUpdateDisplay before refresh runs, then manages or unmanages
// the tool bar and status line to match the options.
void LinkWindow::rebuild() {
  status("Rebuilding view...");
  XmUpdateDisplay(shell_);
  if (toolBar_) (options_.toolBar ? XtManageChild : XtUnmanageChild)(toolBar_);
  if (status_) (options_.statusBar ? XtManageChild : XtUnmanageChild)(status_);
  refresh();
}

void LinkWindow::status(const std::string& text) {
  if (status_) setLabel(status_, text.empty() ? " " : text);
}

void LinkWindow::error(const std::string& title, const std::string& text) {
  c_.ui().showError(title, text);
}

// The returned pointer points into rows_ and does not survive the next refresh, which replaces
// rows_.
const LinkViewRow* LinkWindow::selectedRow() const {
  if (!list_) return nullptr;
  int* positions = nullptr;
  int count = 0;
  const LinkViewRow* row = nullptr;
  if (XmListGetSelectedPos(list_, &positions, &count) && count > 0) {
    // List positions start at 1; a position past the shown rows gives no row.
    size_t at = static_cast<size_t>(positions[0] - 1);
    if (at < shownRows_.size()) row = &rows_[shownRows_[at]];
  }
  XtFree(reinterpret_cast<char*>(positions));
  return row;
}

LinkEndpoint* LinkWindow::selectedEndpoint() const {
  const LinkViewRow* r = selectedRow();
  return r ? r->endpoint : nullptr;
}

// Returns false only for a name it does not handle; every known name returns true, even when its
// method does nothing.
bool LinkWindow::runAction(const std::string& name) {
  if (name == "close") {
    if (shell_) XtPopdown(shell_);
  } else if (name == "savelist") {
    saveList();
  } else if (name == "create") {
    createLink();
  } else if (name == "linkdetails") {
    linkDetails();
  } else if (name == "replaceendpoint" || name == "replaceentity") {
    replace(name == "replaceentity");
  } else if (name == "highlightendpoint" || name == "highlightentity") {
    highlight();
  } else if (name == "showineditor") {
    showInEditor();
  } else if (name == "traverse") {
    traverse();
  } else if (name == "clearlink") {
    clearLink();
  } else if (name == "review") {
    review();
  } else if (name == "expand" || name == "collapse" || name == "toggle") {
    // Return or a double click on a document opens or closes it.
    const LinkViewRow* r = selectedRow();
    if (r && r->kind == LinkViewRow::Kind::kDocument) {
      const std::string document = r->text;
      // toggle closes an open document and opens a closed one; expand only opens and collapse only
      // closes, and only on a document row.
      const bool close = name == "collapse" || (name == "toggle" && !collapsed_.count(document));
      if (close)
        collapsed_.insert(document);
      else
        collapsed_.erase(document);
      refresh();
    }
  } else if (name == "expandsub") {
    // Expand Substructure opens every document at once.
    collapsed_.clear();
    refresh();
  } else if (name == "check") {
    checkEndpoints();
  } else if (name == "consistency") {
    consistencyCheck();
  } else if (name == "filter") {
    filter();
  } else if (name == "endpointoptions") {
    endpointOptions();
  } else if (name == "linkoptions") {
    linkOptions();
  } else if (name == "windowoptions") {
    windowOptions();
  } else {
    return false;
  }
  return true;
}

// The rows as the list shows them, one per line, for reading or mailing elsewhere.
void LinkWindow::saveList() {
  // The default directory is the system file's path up to and including its last slash. A name
  // without a slash gives an empty directory, since npos + 1 wraps to 0.
  std::string directory = c_.current.systemFileName();
  directory = directory.substr(0, directory.find_last_of('/') + 1);
  std::optional<std::string> file = c_.ui().askFileName("Save Link List", directory, "*.txt");
  if (!file) return;
  std::string text;
  // Writes only the rows shown, with two spaces per depth level and without the +, - and * marks
  // of the list.
  for (size_t i : shownRows_)
    text += std::string(static_cast<size_t>(rows_[i].depth) * 2, ' ') + rows_[i].text + "\n";
  std::string err;
  if (!writeFileAtomically(*file, text, &err)) error("Save Link List", err);
}

// Only an endpoint row can be highlighted; the highlight is the source endpoint for createLink and
// replace.
void LinkWindow::highlight() {
  const LinkViewRow* r = selectedRow();
  if (!r || r->kind != LinkViewRow::Kind::kEndpoint) return;
  highlighted_ = r->endpoint;
  refresh();
}

// The highlighted endpoint is the link's source and the selected one its target. The name is the
// typed text if any, otherwise the chosen existing name.
void LinkWindow::createLink() {
  LinkEndpoint* to = selectedEndpoint();
  LinkEndpoint* from = highlighted_;
  if (!from || !to) {
    error("Create Link",
          "Highlight the endpoint the link goes from, then select the one it goes to.");
    return;
  }
  // names[0] is an empty entry, so choice 0 means none; typing nothing and choosing 2 takes
  // linkNames()[1].
  std::vector<std::string> names = {""};
  for (const std::string& n : linkManager().linkNames()) names.push_back(n);
  Form form;
  form.title = "Create Link";
  form.text = "Link " + endpointLabel(*to) + "\nfrom\n" + endpointLabel(*from);
  form.fields = {text("Link name:", ""), choice("Select...", names), text("Link comment:", "")};
  form.buttons = {"OK", "Cancel"};
  int button = 0;
  std::optional<Form> answer = c_.ui().fillForm(form, &button);
  if (!answer || !endpointAlive(from) || !endpointAlive(to)) return;
  std::string name = answer->fields[0].text;
  const int chosen = answer->fields[1].chosen;
  if (name.empty() && chosen > 0 && static_cast<size_t>(chosen) < names.size())
    name = names[static_cast<size_t>(chosen)];
  if (name.empty()) {
    error("Create Link", "Cannot create a link\nwithout a name");
    return;
  }
  linkManager().addLink(from, to, name, answer->fields[2].text);
}

// Edits the selected link's name and comment in place; an empty name is refused and leaves the
// link as it was.
void LinkWindow::linkDetails() {
  const LinkViewRow* r = selectedRow();
  if (!r || !r->link) return;
  Link* link = r->link;
  Form form;
  form.title = "Link Details";
  // link was taken from the selected row before the dialog; linkAlive below confirms it is still
  // in the model before it is written.
  form.text = "Link " + endpointLabel(*link->to) + "\nfrom\n" + endpointLabel(*link->from);
  form.fields = {text("Link name:", link->name), text("Link comment:", link->comment)};
  form.buttons = {"OK", "Cancel"};
  int button = 0;
  std::optional<Form> answer = c_.ui().fillForm(form, &button);
  if (!answer || !linkAlive(link)) return;
  if (answer->fields[0].text.empty()) {
    error("Link Details", "Cannot create a link\nwithout a name");
    return;
  }
  link->name = answer->fields[0].text;
  link->comment = answer->fields[1].text;
  linkManager().endpointChanged();  // the name list and the indexes follow
  c_.current.linksChanged();
  refresh();
}

void LinkWindow::replace(bool entity) {
  LinkEndpoint* to = selectedEndpoint();
  LinkEndpoint* from = highlighted_;
  const std::string what = entity ? "entity" : "endpoint";
  const std::string title = entity ? "Replace Entity" : "Replace Endpoint";
  // Needs both a highlighted and a selected endpoint, and they must differ.
  if (!from || !to || from == to) {
    error(title, "Highlight the " + what + " to replace, then select the one to replace it by.");
    return;
  }
  Form form;
  form.title = title;
  form.text = "Move links going\nfrom\nhighlighted " + what + " " + endpointLabel(*from) +
              "\nto\nselected " + what + " " + endpointLabel(*to);
  // The toggle only asks for deletion; whether from is actually deleted depends on the fresh check
  // below.
  form.fields = {toggle("Delete replaced and invalid endpoint", false)};
  form.buttons = {"Replace", "Cancel"};
  int button = 0;
  std::optional<Form> answer = c_.ui().fillForm(form, &button);
  if (!answer || !endpointAlive(from) || !endpointAlive(to)) return;
  // Only an endpoint whose document is gone, or no longer holds it, is invalid.
  bool drop = false;
  if (answer->fields[0].on) {
    EndpointCheckResult check = krv::checkEndpoints(linkManager());
    for (const auto* list : {&check.missingFile, &check.missingInFile})
      for (LinkEndpoint* e : *list) drop = drop || e == from;
  }
  // A dropped endpoint is unhighlighted first, so highlighted_ does not point at it after
  // replaceEndpoint.
  if (drop) highlighted_ = nullptr;
  linkManager().replaceEndpoint(from, to, drop);
}

void LinkWindow::showInEditor() {
  LinkEndpoint* e = selectedEndpoint();
  const LinkViewRow* r = selectedRow();
  // On a link row the endpoint at the other end, r->other, is shown instead of the row's own
  // endpoint.
  if (r && r->kind == LinkViewRow::Kind::kLink) e = r->other;
  if (!e) return;
  std::string err;
  // Only a non-empty err is reported; a failure with no message shows no box.
  if (!showEndpoint(c_, *e, &err) && !err.empty()) error("External Link Manager", err);
}

// With one link it goes straight to the far end; with several it asks which one, listing each as
// its name, "to" or "From", and the other endpoint.
void LinkWindow::traverse() {
  LinkEndpoint* e = selectedEndpoint();
  if (!e) return;
  std::vector<Link*> links = linkManager().linksOfEndpoint(e);
  if (links.empty()) {
    error("Traverse", "No links found in the Link Manager");
    return;
  }
  size_t chosen = 0;
  if (links.size() > 1) {
    std::vector<std::string> entries;
    for (const Link* l : links) {
      const LinkEndpoint* other = l->from == e ? l->to : l->from;
      entries.push_back(l->name + (l->from == e ? " to " : " From ") + endpointLabel(*other));
    }
    Form form;
    form.title = "Traverse";
    form.fields = {choice("Select a link to traverse:", entries)};
    form.buttons = {"OK", "Cancel"};
    int button = 0;
    std::optional<Form> answer = c_.ui().fillForm(form, &button);
    if (!answer || !endpointAlive(e)) return;
    // A negative choice counts as 0. The links are fetched again and the index checked against the
    // new list, because the dialog may have changed them.
    chosen = static_cast<size_t>(std::max(0, answer->fields[0].chosen));
    links = linkManager().linksOfEndpoint(e);
    if (chosen >= links.size()) return;
  }
  const Link* l = links[chosen];
  // The far endpoint is copied into a local value, so showEndpoint works on that copy rather than
  // through the link.
  const LinkEndpoint far = l->from == e ? *l->to : *l->from;
  std::string err;
  if (!showEndpoint(c_, far, &err))
    error("Traverse", err + (err.empty() ? "" : "\n") + "Could not traverse endpoint");
}

void LinkWindow::clearLink() {
  const LinkViewRow* r = selectedRow();
  if (!r || !r->link) return;
  Link* link = r->link;
  Question q;
  q.title = "Clear Link";
  q.text = "No Undo available. Clear the link " + link->name + "?";
  q.buttons = {"Clear", "Cancel"};
  // Only answer 0, Clear, deletes; any other answer keeps the link.
  if (c_.ui().ask(q) != 0 || !linkAlive(link)) return;
  linkManager().deleteLink(link);
}

void LinkWindow::review() {
  const LinkViewRow* r = selectedRow();
  if (!r || !r->link) return;
  // The reviews are saved right after each review, using the endpoint paths of the current system.
  linkManager().review(r->link);
  std::string err;
  (void)saveLinkReviews(c_.current.links(), endpointPaths(c_.current.system()), &err);
  refresh();
}

// The second lookup choice is refused with a message. The invalid endpoints are both missing lists
// joined together, offered for deletion in one form.
void LinkWindow::checkEndpoints() {
  Form form;
  form.title = "Check Endpoints";
  form.fields = {choice("Look up the endpoints",
                        {"...with the help of the Trellisor:", "...with the help of editors:"})};
  form.buttons = {"Check", "Cancel"};
  int button = 0;
  std::optional<Form> answer = c_.ui().fillForm(form, &button);
  if (!answer) return;
  if (answer->fields[0].chosen == 1) {
    error("Check Endpoints", "The editors cannot be asked for their endpoints yet.");
    return;
  }
  EndpointCheckResult r = krv::checkEndpoints(linkManager());
  std::vector<LinkEndpoint*> invalid = r.missingInFile;
  invalid.insert(invalid.end(), r.missingFile.begin(), r.missingFile.end());
  if (!invalid.empty()) {
    Form result;
    result.title = "Check Endpoints";
    result.text = "These invalid endpoints were found:\nNot existing endpoints, existing files\n" +
                  lines(r.missingInFile) + "Not existing endpoints and files\n" +
                  lines(r.missingFile);
    result.buttons = {"Delete", "Keep"};
    int b = 0;
    // Delete is the first button and returns the form; Keep, as the last button, returns nothing
    // and keeps the endpoints.
    if (c_.ui().fillForm(result, &b)) {
      // highlighted_ is cleared if it is among the endpoints about to be deleted.
      if (highlighted_) {
        for (LinkEndpoint* e : invalid) highlighted_ = e == highlighted_ ? nullptr : highlighted_;
      }
      for (LinkEndpoint* e : invalid)
        if (endpointAlive(e)) linkManager().deleteEndpoint(e);
    }
  }
  if (!r.unknown.empty()) {
    std::string found = "These previously unknown endpoints were found...\n";
    for (const LinkEndpoint& e : r.unknown) {
      found += "  " + endpointLabel(e) + "\n";
      // Endpoints found in documents but unknown to the model are added, then listed together in
      // one information box.
      linkManager().getOrAddEndpoint(e);
    }
    c_.ui().showInformation("Check Endpoints", found);
  }
  // The all-found message appears only when there was nothing to delete or add.
  if (invalid.empty() && r.unknown.empty())
    c_.ui().showInformation("Check Endpoints", "All endpoints were found in their documents.");
  refresh();
}

// Asks for the kind of check, then for the FROM and TO groups as one toggle per document; leaving
// either group empty ends the check with an error.
void LinkWindow::consistencyCheck() {
  Form kind;
  kind.title = "Consistency Check";
  kind.fields = {choice("Perform a", {"link check", "entity match"})};
  kind.buttons = {"OK", "Cancel"};
  int button = 0;
  std::optional<Form> how = c_.ui().fillForm(kind, &button);
  if (!how) return;
  const bool match = how->fields[0].chosen == 1;
  const std::vector<LinkViewDocument> docs = documents();
  // Each group holds full file paths from documents(), not the document names.
  std::set<std::string> groups[2];
  const char* prompts[2] = {"\nSelect documents (modules) representing the FROM group.",
                            "\nSelect documents (modules) representing the TO group."};
  for (int g = 0; g < 2; ++g) {
    Form pick;
    pick.title = "Consistency Check";
    pick.text = prompts[g];
    for (const LinkViewDocument& d : docs) pick.fields.push_back(toggle(d.name, false));
    pick.buttons = {"OK", "Cancel"};
    // button is reused here, and its value is not read.
    std::optional<Form> chosen = c_.ui().fillForm(pick, &button);
    if (!chosen) return;
    for (size_t i = 0; i < docs.size(); ++i)
      if (chosen->fields[i].on) groups[g].insert(docs[i].file);
    if (groups[g].empty()) {
      error("Consistency Check", "At least one document must be selected");
      return;
    }
  }
  status(match ? "Performing an entity match." : "Performing a link check.");
  std::string report;
  if (match) {
    for (const auto& [a, b] : entityMatch(linkManager(), groups[0], groups[1]))
      report += endpointLabel(*a) + "  =  " + endpointLabel(*b) + "\n";
    // An empty result is replaced by a line that says so, since an empty report would show as a
    // blank text.
    if (report.empty()) report = "Every matching entity is linked.\n";
  } else {
    report = lines(linkCheck(linkManager(), groups[0], groups[1]));
    if (report.empty()) report = "Every endpoint of the FROM group is linked to the TO group.\n";
  }
  c_.ui().showText("Consistency Check", report);
  refresh();
}

// One toggle per link name, per document, per fixed endpoint type, plus one for unlinked
// endpoints, each checked from the current filter. The answer is read back by walking the same
// lists in the same order. With 2 names and 3 documents, the types are fields 5 to 12 and
// hide-not-linked is field 13.
void LinkWindow::filter() {
  std::vector<std::string> names = linkManager().linkNames();
  std::vector<LinkViewDocument> docs = documents();
  static const std::vector<std::string> types = {"OM",   "SDL", "MSC", "TEXT",
                                                 "WORD", "SC",  "DP",  "HMSC"};
  Form form;
  form.title = "LinkFilter";
  form.text =
      "Filter settings for Link Manager\nThe link names, documents and endpoint types that should "
      "be hidden:";
  for (const std::string& n : names)
    form.fields.push_back(toggle("Link " + n, filter_.hiddenNames.count(n)));
  for (const LinkViewDocument& d : docs)
    form.fields.push_back(toggle("Document " + d.name, filter_.hiddenDocuments.count(d.file)));
  for (const std::string& t : types)
    form.fields.push_back(toggle("Endpoint type " + t, filter_.hiddenTypes.count(t)));
  form.fields.push_back(toggle("Hide not linked endpoints", filter_.hideNotLinked));
  // Apply returns the form and sets the filter; Done, the last button, closes without changing it.
  form.buttons = {"Apply", "Done"};
  int button = 0;
  std::optional<Form> answer = c_.ui().fillForm(form, &button);
  if (!answer) return;
  LinkFilter f;
  size_t i = 0;
  for (const std::string& n : names)
    if (answer->fields[i++].on) f.hiddenNames.insert(n);
  for (const LinkViewDocument& d : docs)
    if (answer->fields[i++].on) f.hiddenDocuments.insert(d.file);
  for (const std::string& t : types)
    if (answer->fields[i++].on) f.hiddenTypes.insert(t);
  f.hideNotLinked = answer->fields[i].on;
  // The new filter replaces the old one whole, so names or documents no longer listed drop out of
  // it.
  filter_ = f;
  rebuild();
}

void LinkWindow::endpointOptions() {
  Form form;
  form.title = "Endpoint Options";
  form.fields = {toggle("Cardinality", options_.cardinality),
                 toggle("Not shown links", options_.notShownLinks)};
  int button = 0;
  std::optional<Form> answer = c_.ui().fillForm(form, &button);
  if (!answer) return;
  options_.cardinality = answer->fields[0].on;
  options_.notShownLinks = answer->fields[1].on;
  rebuild();
}

void LinkWindow::linkOptions() {
  Form form;
  form.title = "Link Options";
  FormField order = choice("Order", {"forward first", "reverse first"});
  // The choice starts at the current order: 0 is forward first, 1 is reverse first.
  order.chosen = options_.reverseFirst ? 1 : 0;
  form.fields = {order, toggle("Comment", options_.comment)};
  int button = 0;
  std::optional<Form> answer = c_.ui().fillForm(form, &button);
  if (!answer) return;
  options_.reverseFirst = answer->fields[0].chosen == 1;
  options_.comment = answer->fields[1].on;
  rebuild();
}

// rebuild manages or unmanages the two bars from these options, then refreshes the list.
void LinkWindow::windowOptions() {
  Form form;
  form.title = "Window Options";
  form.fields = {toggle("Tool bar", options_.toolBar), toggle("Status bar", options_.statusBar)};
  int button = 0;
  std::optional<Form> answer = c_.ui().fillForm(form, &button);
  if (!answer) return;
  options_.toolBar = answer->fields[0].on;
  options_.statusBar = answer->fields[1].on;
  rebuild();
}

// Replaces any earlier window, whose destructor destroys its shell. It then registers the opener
// and the listener, which reach the window through installed().
void installLinkWindow(Widget parent, RequestContext& context) {
  static std::unique_ptr<LinkWindow> window;
  window = std::make_unique<LinkWindow>(parent, context);
  installed() = window.get();
  setLinkWindowOpener([] {
    if (installed()) installed()->show();
  });
  setLinkViewListener([] {
    if (installed()) installed()->refresh();
  });
}

}  // namespace krv
