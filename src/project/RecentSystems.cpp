/*
 * Keeps the File menu's recent-systems entries in step with the current system's file history.
 * installRecentSystems registers one command per slot, up to kRecentSystems. Each command reads
 * the history only when run, so a slot past its end does nothing and is shown insensitive.
 * updateRecentSystems rebuilds the File menu's items: it removes the old recent block and inserts
 * fresh entries above Exit. It replaces the menu only when a command or label differs. Commands
 * and menu items share the ids made by entryId, which is how withEntries finds the old block
 * again.
 */
#include "project/RecentSystems.h"

#include <algorithm>

#include "project/QuestionDriver.h"

namespace krv {
namespace {

constexpr std::string_view kPrefix = "recent";

// An item counts as a recent entry by its command's prefix alone, so any command starting with
// "recent" would be taken into the block.
bool isRecent(const MenuItem& item) { return item.command.starts_with(kPrefix); }

// Slots are numbered from 1: entryId(3) gives "recent3".
std::string entryId(size_t n) { return std::string(kPrefix) + std::to_string(n); }

std::vector<std::string> entries(CurrentSystem& current) {
  const std::vector<std::string>& history = current.fileHistory();
  // Takes at most kRecentSystems paths from the front of the history: a history of 12 gives 9, one
  // of 2 gives 2.
  return {history.begin(),
          history.begin() + static_cast<std::ptrdiff_t>(std::min(history.size(), kRecentSystems))};
}

// The File menu with the entries given: old entries and the separator above them go, the new
// ones are put in before the separator that precedes Exit.
std::vector<MenuItem> withEntries(std::vector<MenuItem> items,
                                  const std::vector<std::string>& paths) {
  // Only the contiguous run of recent items starting at the first one is removed.
  auto first = std::find_if(items.begin(), items.end(), isRecent);
  if (first != items.end()) {
    auto last = std::find_if_not(first, items.end(), isRecent);
    // The separator directly above the block goes with it, so repeated updates do not pile up
    // separators.
    if (first != items.begin() && std::prev(first)->command.empty()) --first;
    items.erase(first, last);
  }
  // With an empty history, the menu ends up with no recent block and no extra separator.
  if (paths.empty()) return items;
  auto exit = std::find_if(items.begin(), items.end(),
                           [](const MenuItem& i) { return i.command == "exit"; });
  // If Exit has a separator above it, the block is inserted before that separator, giving "...,
  // separator, entries, separator, Exit".
  if (exit != items.begin() && std::prev(exit)->command.empty()) --exit;
  // The block opens with its own separator, an item with an empty command, which the removal above
  // takes away again on the next update.
  std::vector<MenuItem> added{MenuItem{}};
  for (size_t i = 0; i < paths.size(); ++i)
    added.push_back({entryId(i + 1), recentLabel(i + 1, paths[i])});
  items.insert(exit, added.begin(), added.end());
  return items;
}

}  // namespace

std::string recentLabel(size_t n, const std::string& path) {
  // "&" marks a mnemonic in a label; the one in a path is shown as a plus.
  std::string shown = path;
  // For n 2 and "a&b.krv" this gives "&2 a+b.krv".
  std::replace(shown.begin(), shown.end(), '&', '+');
  return "&" + std::to_string(n) + " " + shown;
}

void installRecentSystems(CommandRegistry& registry, CurrentSystem& current) {
  CommandRegistry::Batch batch(registry);
  for (size_t n = 1; n <= kRecentSystems; ++n) {
    // The empty path is only a placeholder label; updateRecentSystems puts the real labels on the
    // File menu.
    Command c{entryId(n), recentLabel(n, ""), {}, {}, [&current, n](const CommandContext& context) {
                // The history is read when the command runs, not when it is installed, so each
                // slot follows later changes to the history.
                std::vector<std::string> paths = entries(current);
                if (n > paths.size()) return;
                std::string path = paths[n - 1];  // the open below changes the history
                QuestionDriver driver(current, context.ui);
                if (driver.settleUnsaved(QuestionId::kSaveBeforeOpen))
                  (void)driver.openForUser(path);
              }};
    c.touches = Touches::kSystem;
    // With 3 history entries, recent4 to recent9 are insensitive.
    c.sensitive = [&current, n](const CommandContext&) { return n <= entries(current).size(); };
    (void)registry.add(std::move(c));
  }
  (void)updateRecentSystems(registry, current);
}

bool updateRecentSystems(CommandRegistry& registry, CurrentSystem& current) {
  auto file = std::find_if(registry.menus().begin(), registry.menus().end(),
                           [](const Menu& m) { return m.resource == "file"; });
  if (file == registry.menus().end()) return false;
  std::vector<MenuItem> items = withEntries(file->items, entries(current));
  auto same = [](const MenuItem& a, const MenuItem& b) {
    return a.command == b.command && a.label == b.label;
  };
  // Only command and label are compared; when both match item by item, the registry is left
  // untouched.
  if (std::equal(items.begin(), items.end(), file->items.begin(), file->items.end(), same))
    return false;
  Menu menu = *file;
  menu.items = std::move(items);
  registry.setMenu(std::move(menu));
  return true;
}

}  // namespace krv
