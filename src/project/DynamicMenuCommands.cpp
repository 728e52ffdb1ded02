/*
 * Turns the store's user menus into registry menus and commands, and carries out an item when it
 * is chosen. menuSelectionValues gathers, from the selected row, the values that a template's
 * one-letter codes expand to, and menuScopeAllows decides from the item's scope whether its
 * command is enabled. chooseMenuItem asks for confirmation, builds those values and hands the item
 * to perform, which dispatches on the item's action. installDynamicMenus gives one shared host and
 * one Installed record to a first rebuild and to a store listener. Each later rebuild therefore
 * removes what the previous one added, inside a single registry batch, before adding the new
 * commands and menus.
 */
#include "project/DynamicMenuCommands.h"

#include <unistd.h>

#include <memory>
#include <set>

#include "app/PathNames.h"
#include "app/Preferences.h"
#include "app/StringCatalog.h"
#include "model/NodeKinds.h"
#include "model/SystemPaths.h"

namespace krv {
namespace {

// Null for a null node or for a row that is not a file node, so callers test a single pointer.
const OFileNode* asDocument(const KRVNode* node) {
  return node && node->isFileNode() ? static_cast<const OFileNode*>(node) : nullptr;
}

// The document a selected row stands for: a page row stands for its diagram.
const OFileNode* selectedDocument(const KRVNode* node) {
  // When a page's parent is not a file node, the result is null.
  if (node && node->kind() == NodeKind::kPage) return asDocument(node->parentNode());
  return asDocument(node);
}

// An empty file name gives an empty string, which callers read as "no file". Names beginning with
// '$' are expanded first, then made absolute against the system's path base.
std::string absoluteFile(const CurrentSystem& current, const OFileNode& doc) {
  const std::string& file = doc.fileName();
  if (file.empty()) return {};
  return makeAbsolute(file.front() == '$' ? expandDollarPath(file) : file,
                      current.system().pathBase());
}

// A document counts as held by an editor when it has an open document or a buffer number above
// zero; buffers may be null.
bool inEditor(const EditorBuffers* buffers, const OFileNode& doc) {
  return doc.openDocument() || (buffers && buffers->bufferOf(doc) > 0);
}

// Every node of node's subtree, node first, without recursion: a tree read from a file may be
// deep.
template <typename F>
void forSubtree(const KRVNode& node, F visit) {
  // Children are pushed last to first so the first child is popped first, giving the same preorder
  // as a recursive walk.
  std::vector<const KRVNode*> stack{&node};
  while (!stack.empty()) {
    const KRVNode* n = stack.back();
    stack.pop_back();
    visit(*n);
    for (size_t i = n->childCount(); i-- > 0;) stack.push_back(n->child(i));
  }
}

// A ProprietaryKey of 0 matches every type, while any nonzero AttributeKey never matches.
bool keysMatch(const DynamicMenuItem& item, const KRVNode& node) {
  // Trellisor's objects are documents, keyed by their type; they carry no attributes.
  return (item.ProprietaryKey == 0 || item.ProprietaryKey == node.type()) && item.AttributeKey == 0;
}

bool readOnlyUnderCM(const OFileNode& doc, const std::string& file) {
  // The integration text is compared literally; any text other than "No integration" turns the
  // check on.
  if (preferenceText("KRV*CMIntegration", "No integration") == "No integration") return false;
  (void)doc;
  // A missing file gives false; the file must exist and still be unwritable.
  return !file.empty() && ::access(file.c_str(), F_OK) == 0 && ::access(file.c_str(), W_OK) != 0;
}

void addDocumentValues(const CurrentSystem& current, const EditorBuffers* buffers,
                       const OFileNode& doc, MenuSelectionValues& out) {
  // 's' is set only for a non-empty name, 't' always, 'f' and 'd' only when there is a file, and
  // 'b' only for a buffer number above zero.
  if (!doc.name().empty()) out.values['s'] = {doc.name()};
  out.values['t'] = {std::to_string(doc.type())};
  if (std::string file = absoluteFile(current, doc); !file.empty()) {
    out.values['f'] = {file};
    out.values['d'] = {directoryOf(file)};
  }
  if (int buffer = buffers ? buffers->bufferOf(doc) : 0; buffer > 0)
    out.values['b'] = {std::to_string(buffer)};
}

void addContainerValues(const KRVNode& node, MenuSelectionValues& out) {
  // 'c' is the nearest area, starting with the node itself; 'a' below starts at the parent and
  // skips areas.
  for (const KRVNode* up = &node; up; up = up->parentNode()) {
    if (up->kind() == NodeKind::kArea) {
      out.values['c'] = {up->name()};
      break;
    }
  }
  for (const KRVNode* up = node.parentNode(); up; up = up->parentNode()) {
    if (up->isFileNode() && up->kind() != NodeKind::kArea) {
      out.values['a'] = {up->name()};
      break;
    }
  }
}

}  // namespace

MenuSelectionValues menuSelectionValues(const CurrentSystem& current, const EditorBuffers* buffers,
                                        const KRVNode* node) {
  MenuSelectionValues out;
  // 'e' is filled even when nothing is selected.
  if (!current.systemFileName().empty()) out.values['e'] = {current.systemFileName()};
  if (!node) return out;
  const OFileNode* doc = selectedDocument(node);
  if (doc) {
    addDocumentValues(current, buffers, *doc, out);
  } else {
    if (!node->name().empty()) out.values['s'] = {node->name()};
    out.values['t'] = {std::to_string(node->type())};
  }
  if (node->kind() == NodeKind::kPage) out.values['p'] = {node->name()};
  // For a page row the containers are looked up from its document, so the diagram itself is not
  // reported as 'a'.
  addContainerValues(doc ? *doc : *node, out);
  std::vector<std::string> files;
  std::set<std::string> seen;
  // 'g' lists the absolute file of every document in the selected subtree in preorder; the set
  // drops a file named twice.
  forSubtree(*node, [&](const KRVNode& n) {
    const OFileNode* d = asDocument(&n);
    std::string file = d ? absoluteFile(current, *d) : std::string();
    if (!file.empty() && seen.insert(file).second) files.push_back(file);
  });
  if (!files.empty()) out.values['g'] = std::move(files);
  return out;
}

bool menuScopeAllows(const DynamicMenuItem& item, const EditorBuffers* buffers,
                     const KRVNode* node) {
  // kAlways is answered before the null test, so it is the only scope enabled with nothing
  // selected; the final return false covers values outside the listed cases.
  if (item.scope() == MenuScope::kAlways) return true;
  if (!node) return false;
  const OFileNode* doc = selectedDocument(node);
  switch (item.scope()) {
    case MenuScope::kAlways:
    case MenuScope::kOneSelectedObject:
      return true;
    case MenuScope::kMatchingKeys:
    case MenuScope::kMatchingKeysOneSelectedObject:
      return keysMatch(item, *node);
    case MenuScope::kSelectedObjectNotInEditor:
      return doc && !inEditor(buffers, *doc);
    case MenuScope::kValidSelectedObject:
      return doc && !doc->fileName().empty() && !doc->hasFileError();
    case MenuScope::kSelectedGroupNotInEditor: {
      bool open = false;
      // Any held document in the subtree disables the item.
      forSubtree(*node, [&](const KRVNode& n) {
        if (const OFileNode* d = asDocument(&n); d && inEditor(buffers, *d)) open = true;
      });
      return !open;
    }
    case MenuScope::kDiagramReadonlyAndCMIntegration:
      return doc && readOnlyUnderCM(*doc, doc->fileName());
    case MenuScope::kDiagramLoaded:
      return doc && inEditor(buffers, *doc);
    case MenuScope::kOneSelectedObjectNotDirty:
      // Rows that are not documents, and documents not open, count as not dirty.
      return !doc || !doc->openDocument() || !doc->openDocument()->modified;
    case MenuScope::kSelectedGroup:
      return node->childCount() > 0;
  }
  return false;
}

namespace {

std::string titleOf(const DynamicMenuItem& item) {
  return item.ItemName.empty() ? std::string("Trellisor") : item.ItemName;
}

// Returns false with the reason in *err; an empty *err means the reason was already shown.
bool perform(const DynamicMenuItem& item, MenuActionHost& host, const CommandContext& context,
             const MenuSelectionValues& values, std::string* err) {
  std::string text;
  switch (item.action()) {
    case MenuAction::kViroDezaduMessage:
      if (!expandMenuTemplate(item.FormattedMessage, values, TemplateTarget::kMessageBody, &text,
                              err))
        return false;
      if (!host.send) {
        *err = "Not connected to virodezadu";
        return false;
      }
      return host.send(item.MessageNumber, text, err);
    case MenuAction::kOsCommand: {
      if (!expandMenuTemplate(item.FormattedCommand, values, TemplateTarget::kShellCommand, &text,
                              err))
        return false;
      int status = 0;
      std::string why;
      if (!host.run || !host.run(text, item.BlockCommand, &status, &why)) {
        *err = formatMessage(4002, "Could not execute command\n%1\n%2", {text, why});
        return false;
      }
      // A nonzero status is only logged for a command that was waited for, and it still counts as
      // carried out.
      if (item.BlockCommand && status != 0 && host.log)
        host.log->print(
            titleOf(item) + ": the command ended with status " + std::to_string(status) + "\n",
            kLogWarning);
      return true;
    }
    case MenuAction::kToolCommand:
      // The prefix test keeps an item from running a user-menu command, its own included.
      if (!host.commands || item.ToolOperation.starts_with(kDynamicMenuPrefix) ||
          !host.commands->find(item.ToolOperation)) {
        *err = menuText(menu_texts::kNoSuchItem, {item.ToolOperation});
        return false;
      }
      if (host.commands->run(item.ToolOperation, context)) return true;
      *err = host.commands->whyInsensitive(item.ToolOperation, context);
      return false;
  }
  *err = menuText(menu_texts::kParseError);
  return false;
}

}  // namespace

bool chooseMenuItem(const DynamicMenuItem& item, MenuActionHost& host,
                    const CommandContext& context) {
  if (!item.ConfirmText.empty()) {
    Question question{menuText(menu_texts::kConfirmation),
                      item.ConfirmText,
                      {"OK", "Cancel"},
                      QuestionId::kConfirmMenuItem};
    // Any answer but the first button ("OK", index 0) cancels silently.
    if (context.ui.ask(question) != 0) return false;
  }
  MenuSelectionValues values = menuSelectionValues(host.current, host.buffers, context.node);
  std::string err;
  if (perform(item, host, context, values, &err)) return true;
  // A refused tool command has shown its reason already.
  if (!err.empty()) context.ui.showError(titleOf(item), err);
  return false;
}

std::string plainMenuLabel(std::string_view text) {
  std::string out;
  for (char c : text) {
    // Example: "A&B\tC\n" becomes "A&&B C ".
    if (c == '&')
      out += "&&";
    else if (c == '\t' || c == '\n' || c == '\r')
      out += ' ';
    else
      out.push_back(c);
  }
  return out;
}

namespace {

// What the registry holds for the store now, taken down before the next build.
struct Installed {
  std::vector<std::string> commands;
  std::vector<std::string> menus;
};

void rebuild(const DynamicMenuStore& store, CommandRegistry& registry,
             const std::shared_ptr<MenuActionHost>& host, Installed& installed) {
  // The batch groups the removals and additions of one rebuild.
  CommandRegistry::Batch batch(registry);
  for (const std::string& id : installed.commands) registry.remove(id);
  for (const std::string& resource : installed.menus) registry.removeMenu(resource);
  // Cleared before building, so only commands the registry accepted are recorded for the next
  // removal.
  installed = {};
  const std::vector<DynamicMenu>& menus = store.menus();
  for (size_t i = 0; i < menus.size(); ++i) {
    // Menus are numbered from 1: the first item of the first menu gets the id "dynamicMenu1Item1".
    std::string resource = std::string(kDynamicMenuPrefix) + std::to_string(i + 1);
    Menu menu{plainMenuLabel(menus[i].Name), resource, {}};
    for (size_t j = 0; j < menus[i].items.size(); ++j) {
      const DynamicMenuItem& item = menus[i].items[j];
      std::string id = resource + "Item" + std::to_string(j + 1);
      Command command;
      command.id = id;
      command.label = plainMenuLabel(item.ItemName);
      command.statusText = item.StatusbarText;
      // The item as it is now: a later change of the store builds new commands.
      command.run = [item, host](const CommandContext& c) { (void)chooseMenuItem(item, *host, c); };
      command.sensitive = [item, host](const CommandContext& c) {
        return menuScopeAllows(item, host->buffers, c.node);
      };
      // A refused command is left out of the menu together with its separator.
      if (!registry.add(std::move(command))) continue;
      installed.commands.push_back(id);
      if (item.Separator) menu.items.push_back({});
      menu.items.push_back({id});
    }
    // The menu is set even when every item was refused.
    registry.setMenu(std::move(menu));
    installed.menus.push_back(resource);
  }
}

}  // namespace

void installDynamicMenus(DynamicMenuStore& store, CommandRegistry& registry, MenuActionHost host) {
  // The commands' lambdas and the listener share this one host. Store and registry are captured by
  // reference, so both must outlive the listener.
  auto shared = std::make_shared<MenuActionHost>(std::move(host));
  auto installed = std::make_shared<Installed>();
  (void)store.addListener(
      [&store, &registry, shared, installed] { rebuild(store, registry, shared, *installed); });
  rebuild(store, registry, shared, *installed);
}

}  // namespace krv
