/*
 * Runs an event loop on poll(2), with inputs, timeouts and idle tasks kept in maps keyed by
 * handles from one counter. Each timeout is held twice, by handle in timeouts_ and by due time in
 * due_, and adding, removing or firing one updates both. A serveOne round serves one expired timer
 * first. Otherwise it polls the inputs and runs every ready one; if none ran, it serves a timer
 * now due or one idle step. The afterEach hook follows every callback served.
 */
#include "app/PollLoop.h"

#include <poll.h>

#include <cerrno>
#include <cstring>

namespace krv {

LoopHandle PollLoop::addInput(int fd, std::function<void()> onReadable) {
  LoopHandle h = next_++;
  inputs_.emplace(h, Input{fd, std::move(onReadable)});
  return h;
}

void PollLoop::removeInput(LoopHandle handle) { inputs_.erase(handle); }

LoopHandle PollLoop::addTimeout(unsigned milliseconds, std::function<void()> onExpire) {
  LoopHandle h = next_++;
  Clock::time_point due = Clock::now() + std::chrono::milliseconds(milliseconds);
  timeouts_.emplace(h, Timeout{due, std::move(onExpire)});
  // A multimap, since two timers may fall due at the same instant.
  due_.emplace(due, h);
  return h;
}

void PollLoop::removeTimeout(LoopHandle handle) {
  auto it = timeouts_.find(handle);
  if (it == timeouts_.end()) return;
  auto [first, last] = due_.equal_range(it->second.due);
  for (auto d = first; d != last; ++d) {
    if (d->second == handle) {
      due_.erase(d);
      break;
    }
  }
  timeouts_.erase(it);
}

LoopHandle PollLoop::addIdle(std::function<bool()> task) {
  LoopHandle h = next_++;
  idle_.add(h, std::move(task));
  return h;
}

void PollLoop::removeIdle(LoopHandle handle) { idle_.remove(handle); }

void PollLoop::afterServed() {
  if (afterEach_) afterEach_();
}

bool PollLoop::serveExpiredTimer() {
  if (due_.empty() || due_.begin()->first > Clock::now()) return false;
  LoopHandle h = due_.begin()->second;
  due_.erase(due_.begin());
  auto it = timeouts_.find(h);
  // Taken out and erased before the call, so the callback may add timers or remove its own handle
  // without harm.
  std::function<void()> fire = std::move(it->second.fire);
  timeouts_.erase(it);
  fire();
  afterServed();
  return true;
}

bool PollLoop::serveIdle() {
  return idle_.runOnce([this] { afterServed(); });
}

int PollLoop::millisecondsToNextTimer(std::chrono::milliseconds cap) const {
  // A negative cap with no timers gives -1, which makes poll wait without limit.
  if (due_.empty()) return cap.count() < 0 ? -1 : static_cast<int>(cap.count());
  // Rounded up so poll does not wake just before the timer: 1.2 ms left waits 2 ms.
  auto wait = std::chrono::ceil<std::chrono::milliseconds>(due_.begin()->first - Clock::now());
  if (wait.count() < 0) wait = std::chrono::milliseconds(0);
  if (cap.count() >= 0 && cap < wait) wait = cap;
  return static_cast<int>(wait.count());
}

bool PollLoop::serveOne(std::chrono::milliseconds maxWait) {
  if (serveExpiredTimer()) return true;

  std::vector<pollfd> fds;
  std::vector<LoopHandle> owners;
  for (auto& [h, in] : inputs_) {
    fds.push_back(pollfd{in.fd, POLLIN, 0});
    owners.push_back(h);
  }
  // Pending idle work means we only look, we do not block.
  int timeout = idle_.empty() ? millisecondsToNextTimer(maxWait) : 0;
  if (fds.empty() && timeout < 0) {
    error_ = "nothing to wait for: no input, timer or idle task";
    return false;
  }
  int n = ::poll(fds.data(), fds.size(), timeout);
  if (n < 0) {
    // A signal counts as a served round; the caller simply polls again.
    if (errno == EINTR) return true;
    error_ = std::strerror(errno);
    return false;
  }
  bool served = false;
  for (size_t i = 0; i < fds.size() && n > 0; ++i) {
    if (fds[i].revents == 0) continue;
    auto it = inputs_.find(owners[i]);
    if (it == inputs_.end()) continue;  // removed by an earlier handler
    // A copy, because the handler may remove its own input and destroy the stored function.
    std::function<void()> cb = it->second.onReadable;
    cb();
    afterServed();
    served = true;
    if (quit_) return true;
  }
  if (!served && serveExpiredTimer()) return true;
  if (!served) serveIdle();
  return true;
}

bool PollLoop::runUntil(const std::function<bool()>& done) {
  while (!quit_ && !(done && done())) {
    if (!serveOne(std::chrono::milliseconds(-1))) return false;
  }
  return true;
}

}  // namespace krv
