// Graphical applications: the window system is opened through a backend that src/ui supplies,
// so this layer builds and runs without X. Without a display the application goes on without
// windows.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/KWApp.h"

namespace krv {

class GraphicsBackend {
 public:
  virtual ~GraphicsBackend() = default;
  // Opens the display with the application class "KRV" and creates the application shell.
  // On failure *err holds the system's text ("Failed to open display\n" ...).
  [[nodiscard]] virtual bool open(int* argc, char** argv, std::string* err) = 0;
  // The event loop over the window system; called once after a successful open.
  virtual std::unique_ptr<EventLoop> makeLoop() = 0;
  // Destroys the windows, flushes and closes the display.
  virtual void close() = 0;
};

class KWGraphicApp : public KWApp {};

class GraphicsApplication : public KWGraphicApp {
 public:
  static constexpr int kMaxArguments = 48;

  void setGraphicsBackend(std::unique_ptr<GraphicsBackend> backend) {
    backend_ = std::move(backend);
  }
  // Loads the window code when a run is to have windows and no backend is set yet: it sets the
  // backend and plugs in the windows. False with the reason when the code cannot be loaded; the
  // run then goes on without windows and the reason is kept (graphicsLoadError).
  using GraphicsLoader = std::function<bool(GraphicsApplication& app, std::string* err)>;
  void setGraphicsLoader(GraphicsLoader loader) { loadGraphics_ = std::move(loader); }
  const std::string& graphicsLoadError() const { return graphicsLoadError_; }
  bool initialize(int argc, char** argv) override;
  void afterLoop() override;
  virtual void AppHandleHelp();

  // The messages of the user's menus (SEMENU...) are the graphical application's own: they are
  // offered to this handler before the application's handlers and request table, and a message
  // it takes (returns true for) it has answered.
  using MenuMessageHandler = std::function<bool(int number, int sender, std::string_view body)>;
  void setMenuMessageHandler(MenuMessageHandler handler) { menuMessages_ = std::move(handler); }
  bool messageHook(int number, int sender, std::string_view body) override {
    return menuMessages_ ? menuMessages_(number, sender, body) : false;
  }

  bool graphics() const { return graphics_; }
  bool noGraphicsRequested() const { return noGraphics_; }
  // As if -nographics had been given: neither the window code nor the display is opened.
  void skipDisplay() { noGraphics_ = true; }
  GraphicsBackend* backend() const { return backend_.get(); }

 private:
  std::unique_ptr<GraphicsBackend> backend_;
  GraphicsLoader loadGraphics_;
  std::string graphicsLoadError_;
  MenuMessageHandler menuMessages_;
  bool graphics_ = false;
  bool noGraphics_ = false;
};

}  // namespace krv
