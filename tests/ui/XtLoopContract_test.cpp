// The event-loop contract, run against the Xt loop of the main window, on a private Xvfb.
#include "support/EventLoopContract.h"

#include "ui/XtLoop.h"

#include "support/Xvfb.h"

namespace krv::test {
namespace {

// One display for the suite; each loop gets an application context of its own.
class XtContextLoop final : public EventLoop {
 public:
  XtContextLoop(XtAppContext context, Display* display)
      : context_(context), display_(display), loop_(std::make_unique<XtLoop>(context)) {}
  ~XtContextLoop() override {
    loop_.reset();  // its timers and inputs go before the context they live in
    XtCloseDisplay(display_);
    XtDestroyApplicationContext(context_);
  }
  LoopHandle addInput(int fd, std::function<void()> f) override { return loop_->addInput(fd, f); }
  void removeInput(LoopHandle h) override { loop_->removeInput(h); }
  LoopHandle addTimeout(unsigned ms, std::function<void()> f) override {
    return loop_->addTimeout(ms, f);
  }
  void removeTimeout(LoopHandle h) override { loop_->removeTimeout(h); }
  LoopHandle addIdle(std::function<bool()> task) override { return loop_->addIdle(task); }
  void removeIdle(LoopHandle h) override { loop_->removeIdle(h); }
  bool runUntil(const std::function<bool()>& done) override { return loop_->runUntil(done); }
  void quit() override { loop_->quit(); }
  bool quitting() const override { return loop_->quitting(); }
  void setAfterEachHook(std::function<void()> hook) override { loop_->setAfterEachHook(hook); }
  const char* lastError() const override { return loop_->lastError(); }

 private:
  XtAppContext context_;
  Display* display_;
  std::unique_ptr<XtLoop> loop_;
};

std::unique_ptr<EventLoop> makeXtLoop() {
  static Xvfb xvfb;
  if (!xvfb.ok()) return nullptr;
  static bool initialized = (XtToolkitInitialize(), true);
  (void)initialized;
  XtAppContext context = XtCreateApplicationContext();
  int argc = 1;
  char name[] = "xtloop_contract";
  char* argv[] = {name, nullptr};
  Display* display = XtOpenDisplay(context, xvfb.display().c_str(), "xtloop_contract", "KRV",
                                   nullptr, 0, &argc, argv);
  if (!display) {
    XtDestroyApplicationContext(context);
    return nullptr;
  }
  return std::make_unique<XtContextLoop>(context, display);
}

INSTANTIATE_TEST_SUITE_P(Xt, EventLoopContract, ::testing::Values(&makeXtLoop),
                         [](const auto&) { return std::string("XtLoop"); });

}  // namespace
}  // namespace krv::test
