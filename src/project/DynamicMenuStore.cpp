/*
 * Keeps the process-wide list of user menus and calls every registered listener after each change.
 * Each editing method looks the menu up by name; a missing or duplicate name is reported through
 * *err with false, and the list stays untouched. Otherwise it edits menus_ and then calls
 * changed(). Listeners are kept by the increasing handles that addListener returns.
 */
#include "project/DynamicMenuStore.h"

#include <algorithm>

namespace krv {

DynamicMenuStore& DynamicMenuStore::instance() {
  // A function-local static is built on the first call, so every caller shares one store.
  static DynamicMenuStore store;
  return store;
}

bool DynamicMenuStore::addMenu(const std::string& name, std::string* err) {
  if (findMenu(menus_, name)) {
    *err = menuText(menu_texts::kMenuExists, {name});
    return false;
  }
  // The new menu starts with no items and goes last, after the menus already there.
  DynamicMenu& menu = menus_.emplace_back();
  menu.Name = name;
  changed();
  return true;
}

bool DynamicMenuStore::deleteMenu(const std::string& name, std::string* err) {
  auto it = std::find_if(menus_.begin(), menus_.end(),
                         [&name](const DynamicMenu& m) { return m.Name == name; });
  if (it == menus_.end()) {
    *err = menuText(menu_texts::kNoSuchMenu, {name});
    return false;
  }
  // Only the first match is erased; addMenu keeps names unique, so that is the only one.
  menus_.erase(it);
  changed();
  return true;
}

bool DynamicMenuStore::clearMenu(const std::string& name, std::string* err) {
  DynamicMenu* menu = findMenu(menus_, name);
  if (!menu) {
    *err = menuText(menu_texts::kNoSuchMenu, {name});
    return false;
  }
  menu->items.clear();
  changed();
  return true;
}

bool DynamicMenuStore::addItem(const std::string& name, DynamicMenuItem item, std::string* err) {
  DynamicMenu* menu = findMenu(menus_, name);
  if (!menu) {
    *err = menuText(menu_texts::kNoSuchMenu, {name});
    return false;
  }
  menu->items.push_back(std::move(item));
  changed();
  return true;
}

bool DynamicMenuStore::load(const std::string& path, KWOutputStream& warnings, std::string* err) {
  // Sizes are compared because the file reader appends to menus_ directly: with 3 menus before and
  // 2 read, 5 differs from 3, and listeners hear of it even when ok is false.
  size_t before = menus_.size();
  bool ok = loadDynamicMenuFile(path, menus_, warnings, err);
  if (menus_.size() != before) changed();
  return ok;
}

bool DynamicMenuStore::save(const std::string& path, std::string* err) const {
  return saveDynamicMenuFile(path, menus_, err);
}

void DynamicMenuStore::clear() {
  // Clearing an empty store notifies no one.
  if (menus_.empty()) return;
  menus_.clear();
  changed();
}

int DynamicMenuStore::addListener(std::function<void()> listener) {
  listeners_[nextListener_] = std::move(listener);
  // Handles start at 1 and are never reused, because of the post-increment.
  return nextListener_++;
}

void DynamicMenuStore::changed() {
  // A copy: a listener may add or remove listeners.
  auto listeners = listeners_;
  for (auto& [handle, listener] : listeners) listener();
}

void loadStartupMenus(DynamicMenuStore& store, int toolType, KWOutputStream& log) {
  std::string path = findDynamicMenuFile(dynamicMenuFileName(toolType));
  // No menus file anywhere is silent; only a file that fails to load is logged.
  if (path.empty()) return;
  std::string err;
  if (store.load(path, log, &err)) return;
  log.print(menuText(menu_texts::kLoadError) + "\n" + path + "\n" + err + "\n", kLogError);
}

}  // namespace krv
