#include "ui/XtLoop.h"

namespace krv {

XtLoop::~XtLoop() {
  for (auto& [h, e] : entries_) {
    if (e->timer) XtRemoveTimeOut(e->timer);
    if (e->input) XtRemoveInput(e->input);
  }
}

LoopHandle XtLoop::addInput(int fd, std::function<void()> onReadable) {
  auto e = std::make_unique<Entry>(Entry{this, next_++, std::move(onReadable)});
  e->input =
      XtAppAddInput(context_, fd, reinterpret_cast<XtPointer>(XtInputReadMask), onInput, e.get());
  LoopHandle h = e->handle;
  entries_.emplace(h, std::move(e));
  return h;
}

void XtLoop::removeInput(LoopHandle handle) {
  auto it = entries_.find(handle);
  if (it == entries_.end()) return;
  if (it->second->input) XtRemoveInput(it->second->input);
  entries_.erase(it);
}

LoopHandle XtLoop::addTimeout(unsigned milliseconds, std::function<void()> onExpire) {
  auto e = std::make_unique<Entry>(Entry{this, next_++, std::move(onExpire)});
  e->timer = XtAppAddTimeOut(context_, milliseconds, onTimer, e.get());
  LoopHandle h = e->handle;
  entries_.emplace(h, std::move(e));
  return h;
}

void XtLoop::removeTimeout(LoopHandle handle) {
  auto it = entries_.find(handle);
  if (it == entries_.end()) return;
  if (it->second->timer) XtRemoveTimeOut(it->second->timer);
  entries_.erase(it);
}

LoopHandle XtLoop::addIdle(std::function<bool()> task) {
  LoopHandle h = next_++;
  idle_.add(h, std::move(task));
  return h;
}

void XtLoop::removeIdle(LoopHandle handle) { idle_.remove(handle); }

void XtLoop::onTimer(XtPointer data, XtIntervalId*) {
  auto* e = static_cast<Entry*>(data);
  XtLoop* loop = e->loop;
  std::function<void()> call = std::move(e->call);
  loop->entries_.erase(e->handle);  // Xt has already dropped the one-shot timeout
  call();
}

void XtLoop::onInput(XtPointer data, int*, XtInputId*) {
  auto* e = static_cast<Entry*>(data);
  std::function<void()> call = e->call;  // the handler may remove its own input
  call();
}

// Timers first, then inputs, then one window event; with nothing pending the idle tasks run, and
// only when there are none does Xt block until something arrives. Idle tasks are kept by us
// rather than as Xt work procs so that they run exactly then.
void XtLoop::serveOne() {
  XtInputMask pending = XtAppPending(context_);
  if (pending & XtIMTimer) {
    XtAppProcessEvent(context_, XtIMTimer);
  } else if (pending & XtIMAlternateInput) {
    XtAppProcessEvent(context_, XtIMAlternateInput);
  } else if (pending & XtIMXEvent) {
    XEvent event;
    XtAppNextEvent(context_, &event);
    XtDispatchEvent(&event);
  } else if (!idle_.runOnce()) {
    XtAppProcessEvent(context_, XtIMAll);
  }
  if (afterEach_) afterEach_();
}

bool XtLoop::runUntil(const std::function<bool()>& done) {
  while (!quit_ && !(done && done())) serveOne();
  return true;
}

}  // namespace krv
