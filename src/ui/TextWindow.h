// A window that shows a read-only text with a Close button: the application log, and later the
// Analyzer's build log. It keeps at most a number of lines, dropping the oldest, and scrolls to
// the end as text comes. Closing only hides it; it lives until its owner deletes it or its
// parent's widgets are destroyed.
#pragma once

#include <X11/Intrinsic.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace krv {

class TextWindow {
 public:
  // A window named name (its text widget is "<name>*text", its button "<name>*close") over
  // parent; maxLines 0 keeps every line.
  TextWindow(Widget parent, const std::string& name, const std::string& title, size_t maxLines = 0);
  ~TextWindow();
  TextWindow(const TextWindow&) = delete;
  TextWindow& operator=(const TextWindow&) = delete;

  void setText(std::string_view text);
  void append(std::string_view text);
  std::string text() const;
  size_t lineCount() const { return lines_; }

  // Shows the text from its first line (a document to read rather than a log to follow).
  void scrollToTop();
  // Maps the window and brings it to the front.
  void show();
  void hide();
  bool shown() const { return shown_; }
  Widget shell() const { return shell_; }

 private:
  static void closeCallback(Widget, XtPointer data, XtPointer);
  static void destroyedCallback(Widget, XtPointer data, XtPointer);
  void trim();
  void scrollToEnd();

  Widget shell_ = nullptr;
  Widget text_ = nullptr;
  size_t maxLines_;
  size_t lines_ = 0;  // the finished lines the text holds
  bool shown_ = false;
};

}  // namespace krv
