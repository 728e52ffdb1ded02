// EventLoop over an Xt application context: timers and inputs through Xt, so that
// window events and broker messages are served by one loop.
#pragma once

#include <X11/Intrinsic.h>

#include <map>
#include <memory>
#include <string>

#include "app/EventLoop.h"
#include "app/IdleTasks.h"

namespace krv {

// Implements EventLoop on an Xt application context. Inputs and timers are registered with Xt,
// idle tasks are kept in idle_, and serveOne picks one piece of work at a time.
class XtLoop final : public EventLoop {
 public:
  explicit XtLoop(XtAppContext context) : context_(context) {}
  ~XtLoop() override;

  LoopHandle addInput(int fd, std::function<void()> onReadable) override;
  void removeInput(LoopHandle handle) override;
  LoopHandle addTimeout(unsigned milliseconds, std::function<void()> onExpire) override;
  void removeTimeout(LoopHandle handle) override;
  LoopHandle addIdle(std::function<bool()> task) override;
  void removeIdle(LoopHandle handle) override;
  [[nodiscard]] bool runUntil(const std::function<bool()>& done) override;
  void quit() override { quit_ = true; }
  bool quitting() const override { return quit_; }
  void setAfterEachHook(std::function<void()> hook) override { afterEach_ = std::move(hook); }
  // Xt reports no error string, so this always returns an empty one.
  const char* lastError() const override { return ""; }

  XtAppContext context() const { return context_; }

 private:
  // One per input or timer, held by unique_ptr so that the address handed to Xt as client data
  // stays fixed while the map changes; loop lets the static callbacks reach entries_.
  struct Entry {
    XtLoop* loop;
    LoopHandle handle;
    std::function<void()> call;
    // Zero means not registered; the destructor and the remove methods skip zero ids.
    XtIntervalId timer = 0;
    XtInputId input = 0;
  };
  static void onTimer(XtPointer data, XtIntervalId* id);
  static void onInput(XtPointer data, int* fd, XtInputId* id);
  void serveOne();

  XtAppContext context_;
  // One counter for inputs, timers and idle tasks, so no two handles are ever equal.
  LoopHandle next_ = 1;
  std::map<LoopHandle, std::unique_ptr<Entry>> entries_;
  IdleTasks idle_;
  std::function<void()> afterEach_;
  bool quit_ = false;
};

}  // namespace krv
