#include "app/LogLines.h"

namespace krv {

LogLines& LogLines::application() {
  static LogLines lines;
  return lines;
}

void LogLines::add(std::string_view line) {
  lines_.emplace_back(line);
  while (lines_.size() > capacity_) {
    lines_.pop_front();
    ++dropped_;
  }
  // A copy of the line and of the listeners: a listener may add lines or remove listeners.
  const std::string added = lines_.back();
  auto listeners = listeners_;
  for (auto& [handle, listener] : listeners)
    if (listeners_.contains(handle)) listener(added);
}

std::string LogLines::text() const {
  std::string out;
  for (const std::string& line : lines_) {
    out += line;
    out += '\n';
  }
  return out;
}

void LogLines::clear() {
  lines_.clear();
  dropped_ = 0;
}

int LogLines::addListener(Listener listener) {
  listeners_.emplace(nextListener_, std::move(listener));
  return nextListener_++;
}

void LogLines::removeListener(int handle) { listeners_.erase(handle); }

}  // namespace krv
