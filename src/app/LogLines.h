// The last lines of a log, kept for a window that shows them: bounded, so a long run does not
// grow without end, and with listeners that hear each new line.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace krv {

class LogLines {
 public:
  static constexpr size_t kDefaultCapacity = 2000;
  explicit LogLines(size_t capacity = kDefaultCapacity) : capacity_(capacity ? capacity : 1) {}

  // The application log's lines (everything KWApp::outputLogLine writes).
  static LogLines& application();

  void add(std::string_view line);
  const std::deque<std::string>& lines() const { return lines_; }
  // The lines, each ended by "\n".
  std::string text() const;
  // How many lines fell off the front.
  size_t dropped() const { return dropped_; }
  void clear();

  using Listener = std::function<void(const std::string& line)>;
  int addListener(Listener listener);
  void removeListener(int handle);

 private:
  size_t capacity_;
  size_t dropped_ = 0;
  std::deque<std::string> lines_;
  std::map<int, Listener> listeners_;
  int nextListener_ = 1;
};

}  // namespace krv
