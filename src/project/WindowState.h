// The window-state file kept next to a system file ("<system file>.state"):
//   TreMainWindow X Y WIDTH HEIGHT       the main window
//   SDLEWindow <editor's description>    one line per open editor window; the kinds are
//   MipEWindow / TextEWindow / MSCEWindow  SDLEWindow, MipEWindow, TextEWindow, MSCEWindow
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace krv {

struct WindowGeometry {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const WindowGeometry&) const = default;
};

struct WindowState {
  std::optional<WindowGeometry> mainWindow;
  std::vector<std::string> editorLines;  // whole lines, starting with the editor kind
  bool operator==(const WindowState&) const = default;
};

// How the windows are asked for their places and moved; the main window and the editor
// proxies implement it.
class WindowStateHooks {
 public:
  virtual ~WindowStateHooks() = default;
  virtual WindowState currentWindowState() = 0;
  virtual void moveWindows(const WindowState& state) = 0;
};

std::string windowStateFileName(std::string_view systemFile);
std::string writeWindowStateText(const WindowState& state);
// Lines that are neither a main-window line with four numbers nor an editor line are skipped.
WindowState readWindowStateText(std::string_view text);

}  // namespace krv
