// Opening a system in the window a slice at a time, from an idle task: the tree is read into the
// rows, then the documents are checked against their files, with the window's events served in
// between. The status line tells how far it is; cancelling brings the previous system back.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "project/CurrentSystem.h"
#include "project/DocumentCheck.h"
#include "project/UserInterface.h"

namespace krv {

// "45,000": the digits in groups of three.
std::string groupedNumber(size_t number);

class StepwiseOpen {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Phase { kReading, kChecking, kOver };

  StepwiseOpen(CurrentSystem& current, UserInterface& ui) : current_(current), ui_(ui) {}
  StepwiseOpen(const StepwiseOpen&) = delete;
  StepwiseOpen& operator=(const StepwiseOpen&) = delete;

  // Reads the file and starts on it under its name; false when it cannot be opened (the error
  // is shown, the system stays as it was).
  bool start(const std::string& path);
  // Works until deadline (at least a little); true once the open is over. The window brackets
  // each step in one update of its rows.
  bool step(Clock::time_point deadline);
  // Stops the open and brings the previous system back; nothing once the open is over.
  void cancel();
  Phase phase() const { return phase_; }
  // What to show the user once the open is over: the version reports, or why it failed. A step
  // asks nothing itself, since a dialog would serve the loop that runs the steps.
  const std::string& report() const { return report_; }
  // The status line's text now: "Opening: 45,000 of 100,000 documents", then the checks.
  std::string progress() const;
  // A key the window did not take because the system is still opening: the status line says
  // so for the rest of the open, and the log once, so that no key is lost without a word.
  void refuseKey();

 private:
  void read(Clock::time_point deadline);
  void prepareChecks();
  void check(Clock::time_point deadline);

  CurrentSystem& current_;
  UserInterface& ui_;
  Phase phase_ = Phase::kOver;
  std::unique_ptr<DocumentChecks> checks_;
  std::string report_;
  bool keysRefused_ = false;
};

}  // namespace krv
