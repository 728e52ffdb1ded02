/*
 * Holds the viewer flag and the name of the locking tool, gives the text a command is refused
 * with, and tells listeners of every real change of either. Setters that get the value already
 * held do nothing, so listeners never hear a change that did not happen.
 */
#include "project/ChangeGuard.h"

#include "app/StringCatalog.h"

namespace krv {

std::string viewerRefusal() {
  return formatMessage(4003, "Error: Issued command not allowed in viewermode.");
}

// The same words a refused request of another tool gets.
std::string lockRefusal(const std::string& tool) { return "Locked by " + tool; }

void ChangeGuard::setViewer(bool viewer) {
  if (viewer_ == viewer) return;
  viewer_ = viewer;
  changed();
}

void ChangeGuard::setLockedBy(std::string tool) {
  if (lockedBy_ == tool) return;
  lockedBy_ = std::move(tool);
  changed();
}

std::string ChangeGuard::refusal(Touches touches) const {
  if (touches == Touches::kNothing) return {};
  // The lock is tested first, so a locked viewer gets the lock text. Commands of kind kSystem are
  // refused only by a lock.
  if (locked()) return lockRefusal(lockedBy_);
  if (viewer_ && touches == Touches::kFiles) return viewerRefusal();
  return {};
}

int ChangeGuard::addListener(Listener listener) {
  // Handles start at 1 and only grow, so a removed handle is never given out again.
  listeners_.emplace(nextListener_, std::move(listener));
  return nextListener_++;
}

void ChangeGuard::removeListener(int handle) { listeners_.erase(handle); }

void ChangeGuard::changed() {
  // A copy: a listener may add or remove listeners.
  auto listeners = listeners_;
  for (auto& [handle, listener] : listeners)
    if (listeners_.contains(handle)) listener();
}

}  // namespace krv
