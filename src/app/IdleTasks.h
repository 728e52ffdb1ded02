// The idle tasks of an event loop: run when nothing else is pending, dropped once they report done.
#pragma once

#include <functional>
#include <map>
#include <vector>

#include "app/EventLoop.h"

namespace krv {

class IdleTasks {
 public:
  void add(LoopHandle handle, std::function<bool()> task) {
    tasks_.emplace(handle, std::move(task));
  }
  void remove(LoopHandle handle) { tasks_.erase(handle); }
  bool empty() const { return tasks_.empty(); }

  // Runs every task once, calling afterEach after each; false when there was none. A task may
  // add or remove tasks while it runs.
  bool runOnce(const std::function<void()>& afterEach = {}) {
    if (tasks_.empty()) return false;
    std::vector<LoopHandle> handles;
    for (auto& [h, task] : tasks_) handles.push_back(h);
    for (LoopHandle h : handles) {
      auto it = tasks_.find(h);
      if (it == tasks_.end()) continue;
      std::function<bool()> task = it->second;
      if (task()) tasks_.erase(h);
      if (afterEach) afterEach();
    }
    return true;
  }

 private:
  std::map<LoopHandle, std::function<bool()>> tasks_;
};

}  // namespace krv
