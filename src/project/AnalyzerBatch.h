// The batch commands -analyse and -make: the system is opened, the job runs through the broker
// (a private one, started for the run, when none runs), the log goes to standard output, and
// the status tells whether the Analyzer reported errors.
#pragma once

#include <sys/types.h>
#include <string>

#include "app/Application.h"

namespace krv {

// A broker of our own for one run: its socket in a fresh private directory, its tool table
// naming the Analyzer beside our own program; stopped and removed when the run ends.
class PrivateBroker {
 public:
  PrivateBroker() = default;
  ~PrivateBroker() { stop(); }
  PrivateBroker(const PrivateBroker&) = delete;
  PrivateBroker& operator=(const PrivateBroker&) = delete;

  // Starts it and points this process's broker look-up at it; waits for its ready line.
  [[nodiscard]] bool start(const std::string& programDir, std::string* err);
  void stop();
  bool running() const { return pid_ > 0; }

 private:
  std::string dir_;
  pid_t pid_ = 0;
};

// The folder of the running program, where the other programs of the tool set lie.
std::string programDirectory();

// Status 2 when the Analyzer reported no errors, 0 otherwise.
int runAnalyzerBatch(Application& app, const CommandLineResult& cmd, bool make);

// Registers -analyse and -make.
void installAnalyzerBatch(Application& app);

}  // namespace krv
