/*
 * Registers the main window's commands, menus, pop-ups and quick buttons in a CommandRegistry tied
 * to one CurrentSystem. The file commands build a new QuestionDriver on each run, so every
 * operation asks its questions through the invoking context's user interface. The view commands
 * change the system's ViewOptions through changeView or the same steps, which decide whether the
 * change marks the system modified and then tell the window. Entries with no operation are
 * registered with their touches and partOf text so the menus can list them. installMainCommands
 * sets the guard first and ends with the Help and recent-systems commands.
 */
#include "project/MainCommands.h"

#include <utility>

#include "project/HelpCommands.h"
#include "project/QuestionDriver.h"
#include "project/RecentSystems.h"
#include "project/TreeMetrics.h"
#include "project/requests/LinkRequests.h"

namespace krv {
namespace {

using Run = std::function<void(const CommandContext&)>;
using Rule = std::function<bool(const CommandContext&)>;

// A command that runs one operation of the question driver.
Run drive(CurrentSystem& current, bool (QuestionDriver::*operation)()) {
  // current is captured by reference and must outlive every command built here. The operation's
  // boolean result is ignored, because the driver reports through c.ui.
  return [&current, operation](const CommandContext& c) {
    QuestionDriver driver(current, c.ui);
    (void)(driver.*operation)();
  };
}

// A command that changes the view options. Since they are saved in the system file, a change
// marks the system modified, until the options are back where they started.
Run changeView(CurrentSystem& current, std::function<bool(ViewOptions&)> change) {
  return [&current, change = std::move(change)](const CommandContext& c) {
    // before is taken ahead of the change so viewOptionsChanged can compare. When change returns
    // false nothing moved, and neither the system nor the window is told.
    ViewOptions before = current.options().view;
    if (!change(current.options().view)) return;
    // A viewer cannot save, so a view change there is not a change to keep.
    if (!current.guard().viewer()) current.viewOptionsChanged(before);
    // The window is told even in viewer mode, so it redraws although the change is not kept.
    c.ui.viewOptionsChanged();
  };
}

Run zoom(CurrentSystem& current, bool in) {
  return changeView(current, [in](ViewOptions& view) {
    // When zoomedScale gives back the current scale, false stops the change: the system is not
    // marked modified and the window does not redraw.
    int scale = zoomedScale(view.Scale, in);
    if (scale == view.Scale) return false;
    view.Scale = scale;
    return true;
  });
}

bool opens(const CommandContext& c, bool expand) {
  // True only for a node with children that is not already in the asked state, so Expand is greyed
  // on an expanded node and Collapse on a collapsed one.
  return c.node && c.node->childCount() > 0 && c.node->expanded() != expand;
}

// A command with what it does to the system, by which viewer mode and another tool's lock
// refuse it.
Command touching(Touches touches, std::string id, std::string label, Run run = {}) {
  // Only id, label, run and touches are filled; the two empty fields stay default.
  Command c{std::move(id), std::move(label), {}, {}, std::move(run)};
  c.touches = touches;
  return c;
}

// New, Open and Save for Viewing touch the system, while Save and Save As touch files. quit is
// called only from the Exit command.
void addFileCommands(CommandRegistry& r, CurrentSystem& current, std::function<void()> quit) {
  (void)r.add(
      touching(Touches::kSystem, "new", "&New", drive(current, &QuestionDriver::newSystem)));
  (void)r.add(touching(Touches::kSystem, "open", "&Open...\tCtrl+O",
                       drive(current, &QuestionDriver::open)));
  Command save = touching(Touches::kFiles, "save", std::string(texts::kSaveMenu),
                          drive(current, &QuestionDriver::save));
  // The Save label is worked out each time it is shown, from the system's current state, not fixed
  // at registration.
  save.currentLabel = [&current] { return std::string(current.saveMenuLabel()); };
  (void)r.add(std::move(save));
  (void)r.add(touching(Touches::kFiles, "saveAs", "Save &As...\tCtrl+A",
                       drive(current, &QuestionDriver::saveAs)));
  // The copy for viewing leaves the system and its files as they are, so a viewer may make one.
  (void)r.add(touching(Touches::kSystem, "saveForViewing", "Save for &Viewing...",
                       drive(current, &QuestionDriver::saveForViewing)));
  (void)r.add({"exit", "E&xit\tCtrl+Q", {}, {}, [&current, quit](const CommandContext& c) {
                 // Exit is built without touching(), and quit runs only when the driver's exit
                 // returns true.
                 if (QuestionDriver(current, c.ui).exit()) quit();
               }});
}

void addToggle(CommandRegistry& r, CurrentSystem& current, std::string id, std::string label,
               bool ViewOptions::*flag) {
  Command toggle{
      std::move(id), std::move(label), {}, {}, changeView(current, [flag](ViewOptions& view) {
        // flag is a pointer to member, so one lambda serves every boolean view option, and
        // pressing it twice gives the value back.
        view.*flag = !(view.*flag);
        return true;
      })};
  // The check mark reads the option each time, so it follows changes made through View Options as
  // well.
  toggle.checked = [&current, flag] { return current.options().view.*flag; };
  (void)r.add(std::move(toggle));
}

void addViewCommands(CommandRegistry& r, CurrentSystem& current) {
  // One loop builds both Expand and Collapse, which differ only in id, label and the state they
  // set.
  for (bool expand : {true, false}) {
    Command c{expand ? "expand" : "collapse",
              expand ? "&Expand\tCtrl+E" : "&Collapse\tCtrl+K",
              {},
              {},
              [expand](const CommandContext& context) {
                if (context.node) context.node->setExpanded(expand);
              }};
    c.sensitive = [expand](const CommandContext& context) { return opens(context, expand); };
    (void)r.add(std::move(c));
  }
  addToggle(r, current, "showPages", "Show &Pages\tCtrl+P", &ViewOptions::ShowPages);
  addToggle(r, current, "showTypeNames", "Show &Type Names\tCtrl+T", &ViewOptions::ShowTypeName);
  Command tree{"treeRepresentation",
               "T&ree Representation\tCtrl+L",
               {},
               {},
               changeView(current, [](ViewOptions& view) {
                 // Flips between the two representations, and any value other than kTree becomes
                 // kTree.
                 view.TreeRepresentation = view.TreeRepresentation == ViewOptions::kTree
                                               ? ViewOptions::kList
                                               : ViewOptions::kTree;
                 return true;
               })};
  tree.checked = [&current] {
    return current.options().view.TreeRepresentation == ViewOptions::kTree;
  };
  (void)r.add(std::move(tree));
  Command in{"zoomIn", "Zoom &In\tCtrl+I", {}, {}, zoom(current, true)};
  // Zoom In is greyed at kMaxScale and Zoom Out at kMinScale.
  in.sensitive = [&current](const CommandContext&) {
    return current.options().view.Scale < kMaxScale;
  };
  (void)r.add(std::move(in));
  Command out{"zoomOut", "Zoom O&ut\tCtrl+U", {}, {}, zoom(current, false)};
  out.sensitive = [&current](const CommandContext&) {
    return current.options().view.Scale > kMinScale;
  };
  (void)r.add(std::move(out));
  (void)r.add({"viewOptions", "View &Options...", {}, {}, [&current](const CommandContext& c) {
                 ViewOptions& view = current.options().view;
                 auto edited = c.ui.editViewOptions(view);
                 // A cancelled dialog (no value) or an unchanged one leaves everything as it was.
                 // Otherwise the viewer rule of changeView applies here too.
                 if (!edited || *edited == view) return;
                 ViewOptions before = view;
                 view = *edited;
                 if (!current.guard().viewer()) current.viewOptionsChanged(before);
                 c.ui.viewOptionsChanged();
               }});
}

// Entries whose operations live elsewhere and are not built yet: shown, insensitive.
void addPendingCommands(CommandRegistry& r) {
  const struct {
    const char* id;
    const char* label;
    Touches touches;
    const char* partOf;  // said on the status line while the entry is insensitive
  } pending[] = {
      {"edit", "&Edit", Touches::kNothing, "the editors of the tool set"},
      {"remove", "&Remove", Touches::kFiles, "structure editing"},
      {"connect", "&Connect...", Touches::kFiles, "structure editing"},
      {"disconnect", "&Disconnect", Touches::kFiles, "structure editing"},
      {"groupFile", "&Group File...", Touches::kFiles, "structure editing"},
      {"associate", "&Associate...", Touches::kFiles, "structure editing"},
      {"updateHeadings", "&Update Headings", Touches::kFiles, "the diagram readers"},
      {"hide", "&Hide", Touches::kNothing, "structure editing"},
      {"analyze", "A&nalyze...", Touches::kFiles, "the Analyzer"},
      {"analyzeNow", "Analyze", Touches::kFiles, "the Analyzer"},
      {"make", "&Make...", Touches::kFiles, "the Analyzer"},
      {"print", "&Print...", Touches::kNothing, "printing and export"},
      {"compare", "Co&mpare...", Touches::kNothing, "system compare and merge"},
      {"merge", "Mer&ge...", Touches::kFiles, "system compare and merge"},
      {"addNew", "Add &New...", Touches::kFiles, "structure editing"},
      {"addExisting", "Add &Existing...", Touches::kFiles, "structure editing"},
      {"search", "&Search...", Touches::kNothing, "structure editing"},
  };
  // Each placeholder gets only its id, label, touches and partOf, and no run.
  for (const auto& p : pending) {
    Command c = touching(p.touches, p.id, p.label);
    c.partOf = p.partOf;
    (void)r.add(std::move(c));
  }
}

// A default MenuItem stands for a separator in the menus and pop-ups.
const MenuItem kSeparator{};

void addMenus(CommandRegistry& r) {
  // Menus name commands by id, so every id listed here must match one registered by
  // installMainCommands.
  r.setMenu({"&File",
             "file",
             {{"new"}, {"open"}, {"save"}, {"saveAs"}, {"saveForViewing"}, kSeparator, {"exit"}}});
  r.setMenu({"&Edit", "edit", {}});  // filled by the structure edits
  // "log" and "linkManager" are added by installMainCommands itself.
  r.setMenu({"&View",
             "view",
             {{"expand"},
              {"collapse"},
              kSeparator,
              {"showPages"},
              {"showTypeNames"},
              {"treeRepresentation"},
              kSeparator,
              {"zoomIn"},
              {"zoomOut"},
              kSeparator,
              {"viewOptions"},
              kSeparator,
              {"log"},
              {"linkManager"}}});
  // The pop-ups use their own labels for Expand and Collapse, with other mnemonics and no
  // accelerator text.
  const MenuItem expand{"expand", "E&xpand"}, collapse{"collapse", "C&ollapse"};
  r.setPopup(PopupKind::kDocument, {{"edit"},
                                    {"remove"},
                                    {"connect"},
                                    {"disconnect"},
                                    {"groupFile"},
                                    {"associate"},
                                    {"updateHeadings"},
                                    kSeparator,
                                    expand,
                                    collapse,
                                    {"hide"},
                                    kSeparator,
                                    {"analyze"},
                                    {"make"},
                                    {"print"},
                                    {"compare"},
                                    {"merge"}});
  // Rows that are not documents get only the tree and removal entries and printing.
  r.setPopup(PopupKind::kOther, {expand, collapse, {"hide"}, kSeparator, {"remove"}, {"print"}});
  // The "help" command these buttons name is registered later by installHelpCommands.
  r.setQuickButtons({
      {"QBNew", "New", "new"},
      {"QBOpen", "Open", "open"},
      {"QBSave", "Save", "save"},
      {"QBAddNew", "Add New", "addNew"},
      {"QBAddExisting", "Add Existing", "addExisting"},
      {"QBTogglePages", "Pages", "showPages"},
      {"QBZoomOut", "Zoom Out", "zoomOut"},
      {"QBZoomIn", "Zoom In", "zoomIn"},
      {"QBAnalyze", "Analyze", "analyzeNow"},
      {"QBMake", "Make", "make"},
      {"QBPrint", "Print", "print"},
      {"QBSearch", "Search", "search"},
      {"QBLog", "Log", "log"},
      {"QBHelp", "Help", "help"},
  });
}

}  // namespace

void installMainCommands(CommandRegistry& registry, CurrentSystem& current,
                         std::function<void()> quit) {
  CommandRegistry::Batch batch(registry);
  // The guard comes from the current system and is set before any command is added.
  registry.setGuard(&current.guard());
  addFileCommands(registry, current, std::move(quit));
  addViewCommands(registry, current);
  (void)registry.add({"log", "&Log", {}, {}, [](const CommandContext& c) { c.ui.showLog(); }});
  // The link window comes with the main window; without one there is nothing to show.
  (void)registry.add({"linkManager", "Lin&k Manager...", {}, {}, [](const CommandContext&) {
                        (void)openLinkWindow();
                      }});
  addPendingCommands(registry);
  addMenus(registry);
  // The default viewer starter is used, so the guide opens in the viewer BROWSER names.
  installHelpCommands(registry);
  installRecentSystems(registry, current);
}

std::string mainWindowTitle(const CurrentSystem& current) {
  const std::string& path = current.systemFileName();
  size_t slash = path.rfind('/');
  // The path "models/plant.sys" gives the title "plant.sys", a name with no slash is used whole,
  // and no name gives "untitled".
  std::string title = "Trellisor - " + (path.empty()                 ? std::string("untitled")
                                        : slash == std::string::npos ? path
                                                                     : path.substr(slash + 1));
  // Unsaved system changes or unsaved link file changes add the star, and " (viewer)" follows it,
  // as in "plant.sys * (viewer)".
  if (current.isModified() || current.isLinkFileModified()) title += " *";
  if (current.guard().viewer()) title += " (viewer)";
  return title;
}

}  // namespace krv
