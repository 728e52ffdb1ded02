/*
 * Shows the log lines kept so far, then appends each new line through a listener removed on
 * destruction.
 */
#include "ui/LogWindow.h"

#include "app/Version.h"

namespace krv {

LogWindow::LogWindow(Widget parent, LogLines& lines)
    : lines_(lines),
      window_(parent, "logWindow", toolDisplayName() + " Log", LogLines::kDefaultCapacity) {
  window_.setText(lines_.text());
  // The returned id is kept so the destructor can remove this listener.
  listener_ = lines_.addListener([this](const std::string& line) { window_.append(line + "\n"); });
}

LogWindow::~LogWindow() { lines_.removeListener(listener_); }

}  // namespace krv
