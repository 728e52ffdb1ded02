// The link window ("LinkWindow"): the documents of the system with their endpoints and links,
// and the commands that create, inspect, follow, move, review and clear links, check endpoints
// and links, and choose what is shown. What it lists comes from LinkView; what it changes goes
// through the link manager.
#pragma once

#include <X11/Intrinsic.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "links/LinkView.h"
#include "project/requests/RequestContext.h"
#include "ui/ActionMenus.h"

namespace krv {

class LinkWindow {
 public:
  LinkWindow(Widget parent, RequestContext& context);
  ~LinkWindow();
  LinkWindow(const LinkWindow&) = delete;
  LinkWindow& operator=(const LinkWindow&) = delete;

  void show();
  // The model changed: the rows are built again.
  void refresh();
  // The commands of the menus and the tool bar by name ("create", "linkdetails",
  // "replaceendpoint", "replaceentity", "highlightendpoint", "highlightentity", "showineditor",
  // "expand", "collapse", "expandsub", "clearlink", "review", "traverse", "check",
  // "consistency", "filter", "endpointoptions", "linkoptions", "windowoptions", "savelist",
  // "close").
  bool runAction(const std::string& name);

 private:
  static void destroyedCallback(Widget, XtPointer data, XtPointer);
  void buildMenus(Widget menuBar);
  void buildToolBar(Widget bar);
  void status(const std::string& text);
  void rebuild();  // after a filter or option change
  const LinkViewRow* selectedRow() const;
  LinkEndpoint* selectedEndpoint() const;
  std::vector<LinkViewDocument> documents() const;
  void error(const std::string& title, const std::string& text);

  void saveList();
  void createLink();
  void linkDetails();
  void replace(bool entity);
  void highlight();
  void showInEditor();
  void traverse();
  void clearLink();
  void review();
  void checkEndpoints();
  void consistencyCheck();
  void filter();
  void endpointOptions();
  void linkOptions();
  void windowOptions();

  RequestContext& c_;
  Widget shell_ = nullptr;
  Widget list_ = nullptr;
  Widget toolBar_ = nullptr;
  Widget status_ = nullptr;
  std::vector<LinkViewRow> rows_;    // every row the filter lets through
  std::vector<size_t> shownRows_;    // the rows in the list (not under a collapsed document)
  std::set<std::string> collapsed_;  // document rows by text
  LinkEndpoint* highlighted_ = nullptr;
  LinkFilter filter_;
  LinkViewOptions options_;
  ActionBindings bindings_{[this](const std::string& action) { (void)runAction(action); }};
};

// Creates the window once on parent's display and makes request 5133 and the main window's
// Link Manager command show it.
void installLinkWindow(Widget parent, RequestContext& context);

}  // namespace krv
