// The user's own menus of this tool while it runs: loaded from the menus file at start-up,
// changed by other tools through the SEMENU requests, saved on request. Whoever shows them
// listens for changes.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/OutputStreams.h"
#include "options/DynamicMenuFile.h"

namespace krv {

class DynamicMenuStore {
 public:
  static DynamicMenuStore& instance();

  const std::vector<DynamicMenu>& menus() const { return menus_; }

  // Each false with the reason in *err ("Menu %1 already exists", "Menu %1 does not exist").
  [[nodiscard]] bool addMenu(const std::string& name, std::string* err);
  [[nodiscard]] bool deleteMenu(const std::string& name, std::string* err);
  // Removes the items of the menu; the menu stays.
  [[nodiscard]] bool clearMenu(const std::string& name, std::string* err);
  [[nodiscard]] bool addItem(const std::string& menu, DynamicMenuItem item, std::string* err);
  // Adds the menus of a menus file; on an error the menus read until then stay.
  [[nodiscard]] bool load(const std::string& path, KWOutputStream& warnings, std::string* err);
  [[nodiscard]] bool save(const std::string& path, std::string* err) const;
  void clear();

  // Called after every change.
  int addListener(std::function<void()> listener);
  void removeListener(int handle) { listeners_.erase(handle); }

 private:
  void changed();

  std::vector<DynamicMenu> menus_;
  std::map<int, std::function<void()>> listeners_;
  int nextListener_ = 1;
};

// The start-up load: the menus file of toolType found in the current directory, HOME or
// quorvanix_extern. Warnings and a file that cannot be read ("Menu load error" and the reason)
// go to log. Nothing found is no error.
void loadStartupMenus(DynamicMenuStore& store, int toolType, KWOutputStream& log);

}  // namespace krv
