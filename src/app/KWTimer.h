// One-shot timers on the application's event loop. A timer that wants to run again restarts
// itself from expire(). Every timer is in a process-wide list while it exists, so an expiry that
// arrives for a destroyed timer finds nothing and is dropped.
#pragma once

#include <functional>

#include "app/EventLoop.h"

namespace krv {

class KWTimer {
 public:
  KWTimer();
  virtual ~KWTimer();
  KWTimer(const KWTimer&) = delete;
  KWTimer& operator=(const KWTimer&) = delete;

  // Stops a running timeout first, then asks the application for a new one.
  void start(unsigned milliseconds);
  void stop();
  bool running() const { return handle_ != 0; }
  int id() const { return id_; }

  // True when handled; false hands the timer to the application's AppHandleTimer.
  virtual bool expire() { return false; }

  static KWTimer* find(int id);
  static void stopAll();

 private:
  friend class KWApp;
  LoopHandle handle_ = 0;
  int id_;
};

// A timer whose expiry calls a function; handy for one-off work on the loop.
class KWFunctionTimer final : public KWTimer {
 public:
  template <typename F>
  explicit KWFunctionTimer(F f) : f_(std::move(f)) {}
  bool expire() override {
    f_();
    return true;
  }

 private:
  std::function<void()> f_;
};

}  // namespace krv
