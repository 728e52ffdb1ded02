// Where a print run reports its progress and asks whether it should stop: the progress box in
// the window, the log in batch mode, a recording in tests.
#pragma once

#include <string>

namespace krv {

class PrintReporter {
 public:
  virtual ~PrintReporter() = default;
  // "Initializing...", "Printing to file: ..." and the like.
  virtual void status(const std::string& text) = 0;
  // Before each page: "Printing %1 %2" with the item and the page.
  virtual void progress(const std::string& text) = 0;
  // Asked before each page; true stops the run with "Print aborted by user".
  virtual bool abortRequested() { return false; }
};

// Reports nothing and never stops.
class SilentPrintReporter final : public PrintReporter {
 public:
  void status(const std::string&) override {}
  void progress(const std::string&) override {}
};

}  // namespace krv
