// EventLoop over poll(2): batch mode, console tools and the tests.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "app/EventLoop.h"
#include "app/IdleTasks.h"

namespace krv {

// Every callback runs inside serveOne on the caller's thread; copying is deleted since handles
// name entries in this object's maps.
class PollLoop final : public EventLoop {
 public:
  PollLoop() = default;
  PollLoop(const PollLoop&) = delete;
  PollLoop& operator=(const PollLoop&) = delete;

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
  const char* lastError() const override { return error_.c_str(); }

  // Serves at most one pending item without blocking longer than maxWait.
  // Returns false when the wait failed.
  [[nodiscard]] bool serveOne(std::chrono::milliseconds maxWait);

 private:
  using Clock = std::chrono::steady_clock;
  struct Timeout {
    Clock::time_point due;
    std::function<void()> fire;
  };
  struct Input {
    int fd;
    std::function<void()> onReadable;
  };

  bool serveExpiredTimer();
  bool serveIdle();
  int millisecondsToNextTimer(std::chrono::milliseconds cap) const;
  void afterServed();

  // One counter for inputs, timeouts and idle tasks alike, starting at 1.
  LoopHandle next_ = 1;
  // Due time to handle, ordered so begin() is the next timer to fire; kept in step with timeouts_.
  std::multimap<Clock::time_point, LoopHandle> due_;
  std::map<LoopHandle, Timeout> timeouts_;
  std::map<LoopHandle, Input> inputs_;
  IdleTasks idle_;
  std::function<void()> afterEach_;
  // Nothing here clears it: after quit, runUntil returns at once on every later call.
  bool quit_ = false;
  // Set when serveOne returns false; the pointer from lastError lasts until the next failure
  // changes it.
  std::string error_;
};

}  // namespace krv
