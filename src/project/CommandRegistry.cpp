/*
 * Keeps one process-wide set of commands by id, together with menus, popups and quick buttons, and
 * tells listeners of every change unless a batch is open. A command is sensitive when the guard
 * does not refuse it, it has a run action, and its own predicate, if any, agrees; whyInsensitive
 * explains the first of these that fails. run checks the refusal again and shows it, because
 * requests can bypass menu sensitivity. parseMenuLabel turns a label into display text, a mnemonic
 * and an Xt accelerator string.
 */
#include "project/CommandRegistry.h"

#include <algorithm>
#include <cctype>

namespace krv {

std::string Command::menuLabel() const {
  // A currentLabel callback overrides the fixed label. The accelerator is added after a tab unless
  // the text already has one.
  std::string text = currentLabel ? currentLabel() : label;
  if (!accelerator.empty() && text.find('\t') == std::string::npos) text += "\t" + accelerator;
  return text;
}

CommandRegistry& CommandRegistry::instance() {
  static CommandRegistry registry;
  return registry;
}

bool CommandRegistry::add(Command command) {
  // Empty and duplicate ids are refused, and the existing command stays.
  if (command.id.empty() || commands_.contains(command.id)) return false;
  std::string id = command.id;
  commands_.emplace(std::move(id), std::move(command));
  changed();
  return true;
}

bool CommandRegistry::remove(std::string_view id) {
  auto it = commands_.find(id);
  if (it == commands_.end()) return false;
  commands_.erase(it);
  changed();
  return true;
}

const Command* CommandRegistry::find(std::string_view id) const {
  auto it = commands_.find(id);
  return it == commands_.end() ? nullptr : &it->second;
}

std::string CommandRegistry::refusal(std::string_view id) const {
  const Command* command = find(id);
  // An unknown command, or no guard, means no refusal.
  return command && guard_ ? guard_->refusal(command->touches) : std::string();
}

bool CommandRegistry::sensitive(std::string_view id, const CommandContext& context) const {
  const Command* command = find(id);
  if (!command || !command->run) return false;
  // A refused command is insensitive whatever its predicate says; a command without a predicate is
  // otherwise always sensitive.
  if (!refusal(id).empty()) return false;
  return !command->sensitive || command->sensitive(context);
}

bool CommandRegistry::checked(std::string_view id) const {
  const Command* command = find(id);
  return command && command->checked && command->checked();
}

std::string CommandRegistry::whyInsensitive(std::string_view id,
                                            const CommandContext& context) const {
  const Command* command = find(id);
  if (!command || sensitive(id, context)) return {};
  if (std::string why = refusal(id); !why.empty()) return why;
  std::string text = parseMenuLabel(command->menuLabel()).text;
  // Trailing dots go, so "Open..." becomes "Open".
  if (!text.empty() && text.back() == '.') text.erase(text.find_last_not_of('.') + 1);
  if (!command->run)
    return text + ": not available yet" +
           (command->partOf.empty() ? std::string() : ", it comes with " + command->partOf);
  // Here the command's own predicate said no, and the text depends on whether a row is selected.
  return text + (context.node ? ": does not apply to the selected row" : ": select a row first");
}

std::string CommandRegistry::label(std::string_view id) const {
  const Command* command = find(id);
  return command ? command->menuLabel() : std::string();
}

bool CommandRegistry::run(std::string_view id, const CommandContext& context) {
  // An accelerator, a request or a stale menu may still ask for a refused command.
  if (std::string why = refusal(id); !why.empty()) {
    context.ui.showError("Trellisor", why);
    return false;
  }
  // sensitive also turns down commands without a run action and ones whose predicate rejects the
  // context.
  if (!sensitive(id, context)) return false;
  // A copy: the command may remove itself from the registry while it runs.
  auto run = find(id)->run;
  run(context);
  context.ui.menusChanged();
  return true;
}

void CommandRegistry::setMenu(Menu menu) {
  // Menus are keyed by resource, and a menu with the same resource is replaced in its old
  // position.
  auto same = [&menu](const Menu& m) { return m.resource == menu.resource; };
  if (auto it = std::find_if(menus_.begin(), menus_.end(), same); it != menus_.end())
    *it = std::move(menu);
  else
    menus_.push_back(std::move(menu));
  changed();
}

bool CommandRegistry::removeMenu(std::string_view resource) {
  size_t before = menus_.size();
  std::erase_if(menus_, [resource](const Menu& m) { return m.resource == resource; });
  if (menus_.size() == before) return false;
  changed();
  return true;
}

void CommandRegistry::setPopup(PopupKind kind, std::vector<MenuItem> items) {
  popups_[kind] = std::move(items);
  changed();
}

const std::vector<MenuItem>& CommandRegistry::popup(const KRVNode& node) const {
  // File nodes get the document popup; every other node gets the other popup.
  return popupItems(node.isFileNode() ? PopupKind::kDocument : PopupKind::kOther);
}

const std::vector<MenuItem>& CommandRegistry::popupItems(PopupKind kind) const {
  // A static empty list lets unset kinds still return a reference.
  static const std::vector<MenuItem> kNone;
  auto it = popups_.find(kind);
  return it == popups_.end() ? kNone : it->second;
}

void CommandRegistry::setQuickButtons(std::vector<QuickButton> buttons) {
  quickButtons_ = std::move(buttons);
  changed();
}

int CommandRegistry::addListener(Listener listener) {
  listeners_.emplace(nextListener_, std::move(listener));
  return nextListener_++;
}

void CommandRegistry::removeListener(int handle) { listeners_.erase(handle); }

void CommandRegistry::changed() {
  // While batches_ is above 0 the change only sets pending_. Outside a batch, pending_ is cleared
  // and listeners run at once.
  pending_ = batches_ > 0;
  if (pending_) return;
  // A copy: a listener may add or remove listeners.
  auto listeners = listeners_;
  for (auto& [handle, listener] : listeners)
    if (listeners_.contains(handle)) listener();
}

QuickButtonMode quickButtonMode(std::string_view value) {
  // "Hide" gives {false, false}, "Space & Show" gives {true, true}, and any other value gives
  // {true, false}.
  if (value == "Hide") return {false, false};
  if (value == "Space & Show") return {true, true};
  return {true, false};
}

MenuLabel parseMenuLabel(std::string_view label) {
  MenuLabel out;
  size_t tab = label.find('\t');
  std::string_view text = label.substr(0, tab);
  for (size_t i = 0; i < text.size(); ++i) {
    // A '&' that ends the text is kept as a plain character, since nothing follows it.
    if (text[i] == '&' && i + 1 < text.size()) {
      // "&&" is an ampersand of the text itself.
      if (text[i + 1] == '&') {
        out.text.push_back(text[++i]);
        continue;
      }
      // The first single '&' marks the mnemonic, and later ones are dropped from the text too.
      // "&File" gives "File" with 'F', and "A&&B" gives "A&B".
      if (!out.mnemonic) out.mnemonic = text[i + 1];
      continue;
    }
    out.text.push_back(text[i]);
  }
  if (tab == std::string_view::npos) return out;
  out.accelText = std::string(label.substr(tab + 1));
  std::string_view accel = out.accelText;
  std::string modifiers;
  for (;;) {
    size_t plus = accel.find('+');
    // The loop splits at '+' only while a key is left after it. "Ctrl++" gives modifier Ctrl and
    // key "+".
    if (plus == std::string_view::npos || plus + 1 == accel.size()) break;
    std::string_view mod = accel.substr(0, plus);
    // Alt becomes Mod1, and unknown modifiers are dropped.
    std::string_view name = mod == "Ctrl"    ? "Ctrl"
                            : mod == "Shift" ? "Shift"
                            : mod == "Alt"   ? "Mod1"
                                             : "";
    // Xt reads a list of modifiers separated by blanks.
    if (!name.empty()) modifiers += (modifiers.empty() ? "" : " ") + std::string(name);
    accel = accel.substr(plus + 1);
  }
  std::string key(accel);
  if (key == "Del") key = "Delete";  // the keysym's own name
  // A one-character key is lowercased: "Ctrl+Shift+S" gives "Ctrl Shift<Key>s".
  if (key.size() == 1) key[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(key[0])));
  out.accelerator = modifiers + "<Key>" + key;
  return out;
}

}  // namespace krv
