// The application log in a text window: the lines kept so far, then each new one as it comes.
#pragma once

#include <X11/Intrinsic.h>

#include "app/LogLines.h"
#include "ui/TextWindow.h"

namespace krv {

class LogWindow {
 public:
  // A window "logWindow" titled "<tool> Log" over parent, showing lines.
  LogWindow(Widget parent, LogLines& lines = LogLines::application());
  ~LogWindow();
  LogWindow(const LogWindow&) = delete;
  LogWindow& operator=(const LogWindow&) = delete;

  void show() { window_.show(); }
  TextWindow& window() { return window_; }

 private:
  LogLines& lines_;
  TextWindow window_;
  int listener_ = 0;
};

}  // namespace krv
