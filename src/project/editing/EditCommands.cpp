/*
 * Registers the Edit menu's commands and builds the forms they show. Each command's run closure
 * asks ui to fill a form, reads the answer by field index into an input struct, and hands it to a
 * StructureEditor or DiagramFileEditor built for that one call. It then calls edited, which
 * redraws the tree only when the editor reports a change. Each form factory fixes the field order
 * that its command's closure reads, so the two must change together. installEditCommands registers
 * the commands, then placeholders for ids still without a run, then the menus that name them.
 */
#include "project/editing/EditCommands.h"

#include <dirent.h>

#include <algorithm>
#include <array>
#include <utility>

#include "app/StringCatalog.h"
#include "model/NodeOperations.h"
#include "project/editing/DiagramFileEditor.h"
#include "project/editing/EditTexts.h"
#include "project/editing/StructureEditor.h"
#include "project/requests/BufferRequests.h"

namespace krv {

namespace {

// Each entry pairs a document type with its label. The array's order is the order of addNewForm's
// choice, and addNew maps the chosen index back through it.
constexpr NewDocumentType kNewTypes[] = {
    {1, "SDL System"},   {2, "SDL Block"},   {5, "SDL Process"}, {6, "SDL Procedure"},
    {11, "SDL Package"}, {16, "MSC"},        {39, "HMSC"},       {21, "Object Model"},
    {40, "State Chart"}, {50, "Deployment"}, {33, "Text"},       {34, "ASN.1 Text"},
    {35, "C Header"},    {23, "Chapter"},    {22, "Module"},
};

// Builds a text field; fileName marks a field that takes a file name.
FormField text(std::string label, std::string value = {}, bool fileName = false) {
  FormField f;
  f.kind = FormField::Kind::kText;
  f.label = std::move(label);
  f.text = std::move(value);
  f.fileName = fileName;
  return f;
}

// Builds an on/off field; a disabled toggle keeps its initial state.
FormField toggle(std::string label, bool on = false, bool enabled = true) {
  FormField f;
  f.kind = FormField::Kind::kToggle;
  f.label = std::move(label);
  f.on = on;
  f.enabled = enabled;
  return f;
}

// The directory part of the system file name, or "." when it has none. max(slash, 1) keeps the
// root: "/a.krs" gives "/", while "/proj/a.krs" gives "/proj".
std::string systemDirectory(const CurrentSystem& current) {
  const std::string& file = current.systemFileName();
  size_t slash = file.rfind('/');
  return slash == std::string::npos ? std::string(".") : file.substr(0, std::max<size_t>(slash, 1));
}

// Null for a null node or one that is not a file node, so sensitivity rules can test a missing
// selection too.
OFileNode* fileNode(KRVNode* node) {
  return node && node->isFileNode() ? static_cast<OFileNode*>(node) : nullptr;
}

// When the document cannot be deleted, the toggle's label is the reason why. The forms also
// disable that toggle in this case.
std::string deleteLabel(const KRVNode& node) {
  std::string obstacle = StructureEditor::deleteObstacle(node);
  if (!obstacle.empty()) return obstacle;
  return substituteArgs(texts::kDeleteFileAtSameTime, {fileNameForDisplay(node, false)});
}

// In directory, the file of a document of type named name: its stem is the name and its suffix
// gives the type.
std::string searchDirectory(const std::string& directory, const OFileNode& node) {
  // Skips names without a suffix and names whose only dot is the first character. Stems are
  // compared without case, and the type read from the suffix must equal the node's type.
  std::vector<std::string> found;
  if (DIR* dir = ::opendir(directory.c_str())) {
    while (dirent* e = ::readdir(dir)) {
      std::string name = e->d_name;
      size_t dot = name.rfind('.');
      if (dot == std::string::npos || dot == 0) continue;
      std::string stemText = name.substr(0, dot);
      std::transform(stemText.begin(), stemText.end(), stemText.begin(), ::tolower);
      std::string wanted = node.docName();
      std::transform(wanted.begin(), wanted.end(), wanted.begin(), ::tolower);
      if (stemText == wanted && typeForFileName(name) == node.type())
        found.push_back(directory + "/" + name);
    }
    ::closedir(dir);
  }
  // Sorting makes the choice among several matches fixed: of "Ctrl.krd" and "ctrl.krd", the byte
  // order puts "Ctrl.krd" first. With no match, the directory itself is returned.
  std::sort(found.begin(), found.end());
  return found.empty() ? directory : found.front();
}

using Run = std::function<void(const CommandContext&)>;
using Rule = std::function<bool(const CommandContext&)>;

// Every command built here is marked as touching files.
Command editCommand(std::string id, std::string label, Run run, Rule sensitive) {
  Command c{std::move(id), std::move(label), {}, {}, std::move(run), std::move(sensitive)};
  c.touches = Touches::kFiles;
  return c;
}

// After an edit the tree is drawn again, labels and all.
void edited(const CommandContext& c, bool done) {
  // done is the editor's result, so a cancelled or failed edit redraws nothing.
  if (done) c.ui.viewOptionsChanged();
}

// Removing first lets these commands replace ones already registered under the same id; both
// results are ignored, so a missing id is not an error.
void replace(CommandRegistry& r, Command command) {
  (void)r.remove(command.id);
  (void)r.add(std::move(command));
}

// An editor of the edits that can show documents in the editors of the session.
StructureEditor withEditors(StructureEditor editor) {
  // Lets the editor open a new or connected document when the form's "Show in editor" toggle is
  // on; only addNew, addExisting and connect get this.
  editor.setShowInEditor([](OFileNode& node, std::string* err) {
    return showDocumentInEditor(requestContext(), node, err);
  });
  return editor;
}

// Each command's run and sensitivity closure capture current by reference, so current must outlive
// the registry's commands.
void addStructureCommands(CommandRegistry& r, CurrentSystem& current) {
  replace(r, editCommand(
                 "addNew", "Add Ne&w",
                 [&current](const CommandContext& c) {
                   int button = -1;
                   auto form = c.ui.fillForm(addNewForm(current), &button);
                   if (!form) return;
                   AddNewInput in;
                   // The chosen index is clamped to the table, so an out-of-range answer picks the
                   // first or last type.
                   in.type = newDocumentTypes()[static_cast<size_t>(std::clamp(
                                                    form->fields[0].chosen, 0,
                                                    static_cast<int>(std::size(kNewTypes)) - 1))]
                                 .type;
                   in.name = form->fields[1].text;
                   in.copyFrom = form->fields[2].text;
                   in.showInEditor = form->fields[3].on;
                   edited(c, withEditors(StructureEditor(current, c.ui)).addNew(c.node, in));
                 },
                 {}));
  replace(r, editCommand(
                 "addExisting", "Add &Existing",
                 [&current](const CommandContext& c) {
                   int button = -1;
                   auto form = c.ui.fillForm(addExistingForm(current), &button);
                   if (!form) return;
                   // The input takes the path, then "Add sub directories", "Expand substructure"
                   // and "Show in editor"; this is not the form's field order.
                   AddExistingInput in{form->fields[0].text, form->fields[3].on, form->fields[1].on,
                                       form->fields[2].on};
                   edited(c, withEditors(StructureEditor(current, c.ui)).addExisting(c.node, in));
                 },
                 {}));
  auto withFile = [](const CommandContext& c) { return fileNode(c.node) != nullptr; };
  replace(r, editCommand(
                 "connect", "&Connect...\tCtrl+B",
                 [&current](const CommandContext& c) {
                   OFileNode* node = fileNode(c.node);
                   int button = -1;
                   auto form = c.ui.fillForm(connectForm(current, *node), &button);
                   if (!form) return;
                   std::string path = form->fields[0].text;
                   // With "Search in directory" on, the typed path is a directory, and the file
                   // matching the document's name and type is looked up there.
                   if (form->fields[1].on) path = searchDirectory(path, *node);
                   edited(c, withEditors(StructureEditor(current, c.ui))
                                 .connect(*node, path, form->fields[2].on, form->fields[3].on));
                 },
                 withFile));
  replace(r, editCommand(
                 "disconnect", "&Disconnect...\tCtrl+R",
                 [&current](const CommandContext& c) {
                   OFileNode* node = fileNode(c.node);
                   int button = -1;
                   auto form = c.ui.fillForm(disconnectForm(*node), &button);
                   if (!form) return;
                   DisconnectInput in{form->fields[0].on, form->fields[1].on};
                   edited(c, StructureEditor(current, c.ui).disconnect(*node, in));
                 },
                 [withFile](const CommandContext& c) {
                   // Disconnecting needs a file node that is bound to a file.
                   return withFile(c) && !fileNode(c.node)->fileName().empty();
                 }));
  replace(r, editCommand(
                 "remove", "&Remove...\tDel",
                 [&current](const CommandContext& c) {
                   int button = -1;
                   auto form = c.ui.fillForm(removeForm(*c.node), &button);
                   if (!form) return;
                   RemoveInput in;
                   // The form for a link has no fields, so a link is removed with the default
                   // input.
                   if (form->fields.size() >= 2) in = {form->fields[0].on, form->fields[1].on};
                   edited(c, StructureEditor(current, c.ui).remove(*c.node, in));
                 },
                 [](const CommandContext& c) {
                   return c.node && StructureEditor::canRemove(*c.node);
                 }));
  auto connected = [withFile](const CommandContext& c) {
    return withFile(c) && !fileNode(c.node)->fileName().empty();
  };
  replace(r, editCommand(
                 "renameFile", "Rena&me File...",
                 [&current](const CommandContext& c) {
                   OFileNode* node = fileNode(c.node);
                   int button = -1;
                   auto form = c.ui.fillForm(renameForm(*node), &button);
                   if (!form) return;
                   std::string to = form->fields[0].text;
                   // A bare name stays in the file's directory.
                   if (to.find('/') == std::string::npos) {
                     std::string from = fileNameForDisplay(*node, true);
                     size_t slash = from.rfind('/');
                     // From "/p/a.krd", entering "b.krd" gives "/p/b.krd". When the displayed name
                     // has no directory, the bare name is passed as entered.
                     if (slash != std::string::npos) to = from.substr(0, slash + 1) + to;
                   }
                   edited(c, StructureEditor(current, c.ui).renameFile(*node, to));
                 },
                 connected));
  replace(r, editCommand(
                 "moveFile", "Move &File...",
                 [&current](const CommandContext& c) {
                   OFileNode* node = fileNode(c.node);
                   int button = -1;
                   auto form = c.ui.fillForm(moveFileForm(current, *node), &button);
                   if (!form) return;
                   // A move is a rename to the path typed in the form, which defaults to the
                   // system directory.
                   edited(c,
                          StructureEditor(current, c.ui).renameFile(*node, form->fields[0].text));
                 },
                 connected));
  replace(r, editCommand(
                 "associate", "&Associate...\tCtrl+3",
                 [&current](const CommandContext& c) {
                   OFileNode* node = fileNode(c.node);
                   std::vector<KRVNode*> targets = associationTargets(current, *node);
                   int button = -1;
                   auto form = c.ui.fillForm(associateForm(*node, targets), &button);
                   // The form is shown even when there is nothing to associate with, but no edit
                   // follows; the index is then clamped into targets, whose order matches the
                   // form's choices.
                   if (!form || targets.empty()) return;
                   auto chosen = static_cast<size_t>(
                       std::clamp(form->fields[0].chosen, 0, static_cast<int>(targets.size()) - 1));
                   edited(c, StructureEditor(current, c.ui).associate(*node, *targets[chosen]));
                 },
                 withFile));
  replace(r, editCommand(
                 "groupFile", "&Group File...",
                 [&current](const CommandContext& c) {
                   auto path = c.ui.askFileName(std::string(texts::kSelectGroupFile),
                                                systemDirectory(current), "*.krg");
                   if (!path) return;
                   edited(c, StructureEditor(current, c.ui).setGroupFile(*c.node, *path));
                 },
                 [](const CommandContext& c) {
                   // Any node except pages, links, directories and groups can be given a group
                   // file.
                   return c.node && c.node->kind() != NodeKind::kPage &&
                          c.node->kind() != NodeKind::kLink &&
                          c.node->kind() != NodeKind::kDirectory &&
                          c.node->kind() != NodeKind::kGroup;
                 }));
  // Registers "moveUp" and "moveDown" from one body; up picks the id, label, edit and sensitivity
  // test.
  for (bool up : {true, false}) {
    replace(r, editCommand(
                   up ? "moveUp" : "moveDown", up ? "Move U&p" : "Mo&ve Down",
                   [&current, up](const CommandContext& c) {
                     StructureEditor editor(current, c.ui);
                     edited(c, up ? editor.moveUp(*c.node) : editor.moveDown(*c.node));
                   },
                   [&current, up](const CommandContext& c) {
                     return c.node && StructureEditor::canMove(current, *c.node, up);
                   }));
  }
}

void addHistoryCommands(CommandRegistry& r, CurrentSystem& current) {
  for (bool undo : {true, false}) {
    Command c = editCommand(
        undo ? "undo" : "redo", undo ? "U&ndo\tCtrl+Z" : "Red&o\tCtrl+Y",
        [&current, undo](const CommandContext& context) {
          StructureEditor editor(current, context.ui);
          edited(context, undo ? editor.undo() : editor.redo());
        },
        [&current, undo](const CommandContext&) {
          return undo ? current.edits().canUndo() : current.edits().canRedo();
        });
    // The label names the step: with undoName "Update Headings" it reads "U&ndo Update
    // Headings\tCtrl+Z"; with an empty name, just "U&ndo\tCtrl+Z".
    c.currentLabel = [&current, undo] {
      const std::string& name = undo ? current.edits().undoName() : current.edits().redoName();
      std::string word = undo ? "U&ndo" : "Red&o";
      return word + (name.empty() ? "" : " " + name) + (undo ? "\tCtrl+Z" : "\tCtrl+Y");
    };
    replace(r, std::move(c));
  }
}

void addDiagramFileCommands(CommandRegistry& r, CurrentSystem& current) {
  replace(r, editCommand("updateHeadings", "&Update Headings",
                         [&current](const CommandContext& c) {
                           DiagramFileEditor editor(current, c.ui);
                           edited(c, editor.updateHeadings(selectedDiagrams(current, c.node)));
                         },
                         {}));
  replace(r, editCommand("changeBars", "C&hange Bars...",
                         [&current](const CommandContext& c) {
                           int button = -1;
                           auto form = c.ui.fillForm(changeBarsForm(current), &button);
                           if (!form) return;
                           // Field 0 asks for a reset, and field 1 sets whether change bars are
                           // created from now on.
                           bool create = form->fields[1].on;
                           if (create != current.options().view.ChangeBars) {
                             ViewOptions before = current.options().view;
                             current.options().view.ChangeBars = create;
                             // The option is set in every case; the view is told of the change,
                             // with the old options, only when the guard reports no viewer.
                             if (!current.guard().viewer()) current.viewOptionsChanged(before);
                           }
                           if (form->fields[0].on) {
                             DiagramFileEditor editor(current, c.ui);
                             (void)editor.resetChangeBars(selectedDiagrams(current, c.node));
                           }
                           // Runs even when no reset was asked, since the option alone may have
                           // changed what the tree shows.
                           c.ui.viewOptionsChanged();
                         },
                         {}));
  // Climbs from a page to its owner, and yields a node only when it can be split; split and join
  // both use this to tell whether they apply.
  auto diagram = [](KRVNode* node) {
    while (node && node->kind() == NodeKind::kPage) node = node->parentNode();
    return node && StructureEditor::canSplit(*node) ? static_cast<DiagramNode*>(node) : nullptr;
  };
  replace(r, editCommand(
                 "split", "&Split...",
                 [&current, diagram](const CommandContext& c) {
                   DiagramNode* node = diagram(c.node);
                   StructureEditor editor(current, c.ui);
                   std::vector<std::string> pages = editor.splitPages(*node);
                   int button = -1;
                   auto form = c.ui.fillForm(splitForm(editor, *node, pages), &button);
                   // A diagram with no pages to split at gets the form but no edit.
                   if (!form || pages.empty()) return;
                   size_t chosen = static_cast<size_t>(
                       std::clamp(form->fields[0].chosen, 0, static_cast<int>(pages.size()) - 1));
                   // The input is the page to start part two at, then the files for part one and
                   // part two.
                   SplitInput in{pages[chosen], form->fields[1].text, form->fields[2].text};
                   edited(c, editor.split(*node, in));
                 },
                 [diagram](const CommandContext& c) { return diagram(c.node) != nullptr; }));
  replace(r, editCommand(
                 "join", "&Join...",
                 [&current, diagram](const CommandContext& c) {
                   DiagramNode* node = diagram(c.node);
                   StructureEditor editor(current, c.ui);
                   int button = -1;
                   auto form = c.ui.fillForm(joinForm(editor, *node), &button);
                   if (!form) return;
                   edited(c, editor.join(*node, form->fields[0].text));
                 },
                 [diagram](const CommandContext& c) {
                   DiagramNode* node = diagram(c.node);
                   // Join applies only to a node that partTwoOf finds a second part for.
                   return node && StructureEditor::partTwoOf(*node);
                 }));
}

// Entries of the Edit menu registered before it existed (insensitive there) get its labels.
void addPendingEditCommands(CommandRegistry& r) {
  // Ids whose real commands may be registered elsewhere; each gets its Edit menu label here.
  const std::pair<const char*, const char*> relabelled[] = {
      {"associate", "&Associate...\tCtrl+3"},
      {"groupFile", "&Group File..."},
      {"updateHeadings", "&Update Headings"},
  };
  for (const auto& [id, label] : relabelled) {
    const Command* old = r.find(id);
    // A command that already has a run is kept. An absent one, or one without a run, becomes a
    // labelled entry with no run and no sensitivity rule.
    if (old && old->run) continue;
    replace(r, editCommand(id, label, {}, {}));
  }
}

// A default menu item stands for a separator.
const MenuItem kSeparator{};

void addEditMenus(CommandRegistry& r) {
  // Names commands by id, so every id listed must be registered by the steps that run before this
  // one.
  r.setMenu({"&Edit", "edit", {{"undo"},        {"redo"},           kSeparator,     {"addNew"},
                               {"addExisting"}, kSeparator,         {"connect"},    {"disconnect"},
                               {"remove"},      {"associate"},      {"groupFile"},  kSeparator,
                               {"renameFile"},  {"moveFile"},       {"moveUp"},     {"moveDown"},
                               kSeparator,      {"updateHeadings"}, {"changeBars"}, {"split"},
                               {"join"}}});
  // The document pop-up menu keeps its entries and gains the moves; other rows can move too.
  for (PopupKind kind : {PopupKind::kDocument, PopupKind::kOther}) {
    std::vector<MenuItem> items;
    // Copies the pop-up's current entries. The moves are appended only when absent, so installing
    // twice adds no duplicates.
    for (const MenuItem& item : r.popupItems(kind)) items.push_back(item);
    for (const char* id : {"moveUp", "moveDown"})
      if (std::none_of(items.begin(), items.end(),
                       [id](const MenuItem& m) { return m.command == id; }))
        items.push_back({id});
    r.setPopup(kind, std::move(items));
  }
}

}  // namespace

// Exposes the table in the order of addNewForm's choice, so callers can map a chosen index to a
// type.
std::span<const NewDocumentType> newDocumentTypes() { return kNewTypes; }

// Fields: type choice, document name, file to copy, "Show in editor"; addNew reads them in this
// order.
Form addNewForm(const CurrentSystem& current) {
  FormField types;
  types.kind = FormField::Kind::kChoice;
  types.label = "Document type";
  for (const NewDocumentType& t : kNewTypes) types.choices.emplace_back(t.label);
  return {std::string(texts::kAddNewTitle),
          {},
          {types, text("Document name:", std::string(texts::kDefaultName)),
           text("Copy existing file:", {}, true), toggle("Show in editor")},
          {"OK", "Cancel"},
          systemDirectory(current)};
}

// Fields: path, "Expand substructure", "Show in editor", "Add sub directories".
Form addExistingForm(const CurrentSystem& current) {
  return {std::string(texts::kAddExistingTitle),
          {},
          {text("Add file or directory:", {}, true), toggle("Expand substructure"),
           toggle("Show in editor"), toggle("Add sub directories")},
          {"OK", "Cancel"},
          systemDirectory(current)};
}

// Fields: path, "Search in directory", "Expand substructure", "Show in editor".
Form connectForm(const CurrentSystem& current, const OFileNode& node) {
  return {std::string(texts::kConnectTitle),
          substituteArgs(texts::kConnectText, {node.label(true)}),
          {text("To an existing file", {}, true), toggle("Search in directory"),
           toggle("Expand substructure"), toggle("Show in editor")},
          {"OK", "Cancel"},
          systemDirectory(current)};
}

// Keeping the document as a new root is offered only when it has a parent; deleting its file, only
// when nothing blocks deletion.
Form disconnectForm(const OFileNode& node) {
  return {
      std::string(texts::kDisconnectTitle),
      substituteArgs(texts::kDisconnectText, {node.label(true), fileNameForDisplay(node, false)}),
      {toggle(substituteArgs(texts::kKeepAsNewRoot, {node.name()}), false,
              node.parentNode() != nullptr),
       toggle(deleteLabel(node), false, StructureEditor::deleteObstacle(node).empty())},
      {"OK", "Cancel"},
      {}};
}

// A link's direction 1 selects the dependency text, and any other value the association text.
Form removeForm(const KRVNode& node) {
  if (node.kind() == NodeKind::kLink) {
    bool dependency = static_cast<const LinkNode&>(node).direction() == 1;
    return {std::string(texts::kRemoveTitle),
            std::string(dependency ? texts::kRemoveDependency : texts::kRemoveAssociation),
            {},
            {"Remove", "Cancel"},
            {}};
  }
  // "Keep sub documents" is enabled only when some child is neither a page nor a group.
  bool hasChildren = false;
  for (size_t i = 0; i < node.childCount(); ++i)
    hasChildren |=
        node.child(i)->kind() != NodeKind::kPage && node.child(i)->kind() != NodeKind::kGroup;
  return {std::string(texts::kRemoveTitle),
          substituteArgs(texts::kRemoveText, {node.label(true)}),
          {toggle(std::string(texts::kKeepSubDocuments), false, hasChildren),
           toggle(deleteLabel(node), false, StructureEditor::deleteObstacle(node).empty())},
          {"Remove", "Cancel"},
          {}};
}

// The reset switch starts on; the create switch starts at the current view option.
Form changeBarsForm(CurrentSystem& current) {
  return {std::string(texts::kChangeBarsTitle),
          {},
          {toggle(std::string(texts::kResetChangeBarsSwitch), true),
           toggle(std::string(texts::kCreateChangeBarsSwitch), current.options().view.ChangeBars)},
          {"OK", "Cancel"},
          {}};
}

// The choice lists the given pages in order, so the chosen index selects from the same vector in
// split.
Form splitForm(const StructureEditor& editor, const DiagramNode& node,
               const std::vector<std::string>& pages) {
  FormField first;
  first.kind = FormField::Kind::kChoice;
  first.label = std::string(texts::kSplitFirstPage);
  first.choices = pages;
  return {std::string(texts::kSplitTitle),
          node.label(true),
          {first, text(std::string(texts::kSplitPartOne), editor.proposedPartFile(node, 1), true),
           text(std::string(texts::kSplitPartTwo), editor.proposedPartFile(node, 2), true)},
          {"Split", "Cancel"},
          {}};
}

Form joinForm(const StructureEditor& editor, const DiagramNode& partOne) {
  return {std::string(texts::kJoinTitle),
          partOne.label(true),
          {text(std::string(texts::kJoinTarget), editor.proposedJoinFile(partOne), true)},
          {"Join", "Cancel"},
          {}};
}

// The name field starts with the file's base name, without its directory.
Form renameForm(const OFileNode& node) {
  std::string file = fileNameForDisplay(node, true);
  size_t slash = file.rfind('/');
  return {std::string(texts::kRenameTitle),
          substituteArgs(texts::kRenameText, {node.label(true), file}),
          {text("New name:", slash == std::string::npos ? file : file.substr(slash + 1))},
          {"OK", "Cancel"},
          {}};
}

// Reuses the rename text; the directory field and the dialog both start in the system directory.
Form moveFileForm(const CurrentSystem& current, const OFileNode& node) {
  std::string file = fileNameForDisplay(node, true);
  return {std::string(texts::kMoveTitle),
          substituteArgs(texts::kRenameText, {node.label(true), file}),
          {text("To directory:", systemDirectory(current), true)},
          {"OK", "Cancel"},
          systemDirectory(current)};
}

// Every file node of the system except node itself, in walk order; associateForm's choices follow
// this order.
std::vector<KRVNode*> associationTargets(const CurrentSystem& current, const OFileNode& node) {
  std::vector<KRVNode*> targets;
  current.system().walk([&](KRVNode& n) {
    if (n.isFileNode() && &n != &node) targets.push_back(&n);
    return true;
  });
  return targets;
}

Form associateForm(const OFileNode& node, const std::vector<KRVNode*>& targets) {
  FormField choice;
  choice.kind = FormField::Kind::kChoice;
  for (const KRVNode* t : targets) choice.choices.push_back(t->label(true));
  return {std::string(texts::kAssociateTitle),
          substituteArgs(texts::kAssociateText, {node.label(true)}),
          {choice},
          {"OK", "Cancel"},
          {}};
}

// Runs the steps inside one Batch of the registry. Placeholders come after the real commands so
// that those are kept, and menus come last, once every id they name is registered.
void installEditCommands(CommandRegistry& registry, CurrentSystem& current) {
  CommandRegistry::Batch batch(registry);
  addStructureCommands(registry, current);
  addHistoryCommands(registry, current);
  addDiagramFileCommands(registry, current);
  addPendingEditCommands(registry);
  addEditMenus(registry);
}

}  // namespace krv
