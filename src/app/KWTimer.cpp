/*
 * Keeps every live timer in a process-wide list under an increasing id and asks the current
 * application for loop timeouts; expiries are matched back by id, so a timeout for a destroyed
 * timer finds nothing. Without an application, start leaves the timer stopped.
 */
#include "app/KWTimer.h"

#include <algorithm>
#include <vector>

#include "app/KWApp.h"

namespace krv {
namespace {
std::vector<KWTimer*>& timerList() {
  static std::vector<KWTimer*> list;
  return list;
}
int nextTimerId = 0;
}  // namespace

KWTimer::KWTimer() : id_(nextTimerId++) { timerList().push_back(this); }

KWTimer::~KWTimer() {
  stop();
  auto& list = timerList();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void KWTimer::start(unsigned milliseconds) {
  stop();
  if (KWApp* app = KWApp::instance()) {
    if (!app->addTimeout(milliseconds, id_, &handle_)) handle_ = 0;
  }
}

void KWTimer::stop() {
  if (handle_ == 0) return;
  if (KWApp* app = KWApp::instance()) app->removeTimeout(handle_);
  handle_ = 0;
}

KWTimer* KWTimer::find(int id) {
  for (KWTimer* t : timerList())
    if (t->id_ == id) return t;
  return nullptr;
}

void KWTimer::stopAll() {
  for (KWTimer* t : timerList()) t->stop();
}

}  // namespace krv
