// The event loop interface: timers, readable descriptors and idle tasks on the one thread.
// Batch mode and the tests use PollLoop; the GUI plugs in an Xt implementation from src/ui.
#pragma once

#include <cstdint>
#include <functional>

namespace krv {

using LoopHandle = std::uint64_t;  // 0 is never a valid handle

class EventLoop {
 public:
  virtual ~EventLoop() = default;

  // Calls onReadable whenever fd is readable (or has hung up) until removed.
  virtual LoopHandle addInput(int fd, std::function<void()> onReadable) = 0;
  virtual void removeInput(LoopHandle handle) = 0;

  // One-shot timeout; removing an expired or unknown handle is harmless.
  virtual LoopHandle addTimeout(unsigned milliseconds, std::function<void()> onExpire) = 0;
  virtual void removeTimeout(LoopHandle handle) = 0;

  // Runs when nothing else is pending; the task is dropped once it returns true.
  virtual LoopHandle addIdle(std::function<bool()> task) = 0;
  virtual void removeIdle(LoopHandle handle) = 0;

  // Serves events (timers, then inputs, then window events, then idle tasks) until done()
  // holds or quit() was called. Nests: a handler may call runUntil again for a synchronous
  // call. Returns false when the wait itself failed; the reason is in lastError().
  [[nodiscard]] virtual bool runUntil(const std::function<bool()>& done) = 0;

  // Ends every running level; runUntil returns at once from then on.
  virtual void quit() = 0;
  virtual bool quitting() const = 0;

  // Called after every served item, e.g. to offer deferred broker messages again.
  virtual void setAfterEachHook(std::function<void()> hook) = 0;

  virtual const char* lastError() const = 0;
};

}  // namespace krv
