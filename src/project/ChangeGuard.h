// What may change the system now. Viewer mode (-viewer) refuses every change of the system and
// its files for the whole run; another tool's lock (SELOCK) refuses, until it is released, every
// command that changes or replaces the system the locking tool is working on. The command
// registry, the main window and the request handlers ask here.
#pragma once

#include <functional>
#include <map>
#include <string>

namespace krv {

// What a command does to the system, as far as these rules care.
enum class Touches {
  kNothing,  // looks only, or changes how the system is shown
  kSystem,   // replaces the system or reads it as a whole (new, open, save for viewing)
  kFiles,    // changes the system or writes its files (save, edit operations, analyse)
};

class ChangeGuard {
 public:
  void setViewer(bool viewer);
  bool viewer() const { return viewer_; }
  // The display name of the tool that holds the lock; empty releases it.
  void setLockedBy(std::string tool);
  bool locked() const { return !lockedBy_.empty(); }
  const std::string& lockedBy() const { return lockedBy_; }

  // The text a command that touches so much is refused with now; empty when it may run.
  std::string refusal(Touches touches) const;

  // Told after every change of the viewer mode or the lock.
  using Listener = std::function<void()>;
  int addListener(Listener listener);
  void removeListener(int handle);

 private:
  void changed();

  bool viewer_ = false;
  std::string lockedBy_;
  std::map<int, Listener> listeners_;
  int nextListener_ = 1;
};

// The refusal texts.
std::string viewerRefusal();
std::string lockRefusal(const std::string& tool);

}  // namespace krv
